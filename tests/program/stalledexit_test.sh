#!/usr/bin/env bash
# The real program ends within 3 s of SIGTERM while a scheduled check waits on an SMB server that accepts and
# never answers (the bad host of the test network, 198.18.0.201), leaves no SMB worker behind, and the next start
# runs at once. Needs the test network; exits 77 (skipped) elsewhere.
set -euo pipefail
program=$1
if [ "${OSTRILO_TESTNET:-}" != 1 ]; then
    echo "SKIP: needs the test network (run through tests/run-all.sh as root)"
    exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
    local rc=$?
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$rc"
}
[ -n "${KEEP_WORK:-}" ] || trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
ms_now() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true; }

export APPDATA=$work/appdata XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
export QT_QPA_PLATFORM=offscreen
mkdir -p "$APPDATA" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
data=$APPDATA/Ostrilo

# A first start writes the built-in tasks; then "Every 5 min" is made due and a favorite on the silent server
# joins it.
"$program" &
pids+=($!)
for _ in $(seq 100); do
    [ -f "$data/Others.grp" ] && break
    sleep 0.1
done
kill "${pids[-1]}"; wait "${pids[-1]}" || true
[ -f "$data/ostrilo.tsk" ] || fail "no ostrilo.tsk"
line=$(grep -an $'^Every 5 min\r$' "$data/ostrilo.tsk" | cut -d: -f1)
[ -n "$line" ] || fail "no task Every 5 min"
sed -i "$((line + 11))s/.*/2000-01-01 00:00:00\r/; $((line + 12))s/.*/2000-01-01 00:05:00\r/" "$data/ostrilo.tsk"
printf 'F%s\0%s\0%s\0%s\0%s\0%s\0%s\1' Stalled '\\198.18.0.201\share\' Documents 'Every 5 min' 0 '*' '2026-01-01 00:00:00' \
    >"$data/Documents.grp"

"$program" &
app=$!
pids+=($app)
worker=
for _ in $(seq 100); do
    for child in $(children "$app"); do
        [ "$(cat /proc/"$child"/comm 2>/dev/null)" = ostrilo-smb ] && worker=$child
    done
    [ -n "$worker" ] && break
    sleep 0.1
done
[ -n "$worker" ] || fail "no SMB worker started for the scheduled check"

start=$(ms_now)
kill -TERM "$app"
ended=
for _ in $(seq 60); do
    if ! kill -0 "$app" 2>/dev/null || [ "$(awk '{print $3}' /proc/"$app"/stat 2>/dev/null)" = Z ]; then
        ended=$(( $(ms_now) - start ))
        break
    fi
    sleep 0.05
done
wait "$app" || true
[ -n "$ended" ] || fail "the program did not end within 3 s of SIGTERM"
[ "$ended" -le 3000 ] || fail "the program took $ended ms to end"
kill -0 "$worker" 2>/dev/null && fail "the SMB worker $worker outlived the program"

# The next start is not taken for a second instance: it stays.
"$program" &
again=$!
pids+=($again)
sleep 2
kill -0 "$again" 2>/dev/null || fail "the next start ended at once"
echo "1 passed, 0 failed (ended after $ended ms)"
