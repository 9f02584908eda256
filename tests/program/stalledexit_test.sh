#!/usr/bin/env bash
# The real program ends within 3 s of Exit (Ctrl+Q in its window) and of SIGTERM while a scheduled check waits on
# an SMB server that accepts and never answers (the bad host of the test network, 198.18.0.201), leaves no SMB
# worker behind, and the next start shows its window at once. Runs on an X server of its own (Xvfb). Needs the test
# network; exits 77 (skipped) elsewhere.
set -euo pipefail
program=$1
if [ "${OSTRILO_TESTNET:-}" != 1 ]; then
    echo "SKIP: needs the test network (run through tests/run-all.sh as root)"
    exit 77
fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    local rc=$?
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do # the X server last
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$rc"
}
[ -n "${KEEP_WORK:-}" ] || trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
ms_now() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true; }

export APPDATA=$work/appdata XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$APPDATA" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
data=$APPDATA/Ostrilo

# An X server of our own, on a free display (-nolisten tcp: nothing on the network).
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb

# The program's visible top-level window, waited for up to 10 s; empty when none came.
window_of() { # pid
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --pid "$1" --name '^Ostrilo' 2>/dev/null | head -1 || true)
        [ -n "$found" ] && { echo "$found"; return; }
        sleep 0.1
    done
}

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
printf 'F%s\0%s\0%s\0%s\0%s\0%s\0%s\1' Stalled '\\198.18.0.201\share\' Documents 'Every 5 min' 0 '*' '2026-01-01 00:00:00' \
    >"$data/Documents.grp"

report=()
for way in Exit SIGTERM; do
    sed -i "$((line + 11))s/.*/2000-01-01 00:00:00\r/; $((line + 12))s/.*/2000-01-01 00:05:00\r/" "$data/ostrilo.tsk"
    "$program" &
    app=$!
    pids+=($app)
    window=$(window_of "$app")
    [ -n "$window" ] || fail "$way: the program showed no window"
    worker=
    for _ in $(seq 100); do
        for child in $(children "$app"); do
            [ "$(cat /proc/"$child"/comm 2>/dev/null)" = ostrilo-smb ] && worker=$child
        done
        [ -n "$worker" ] && break
        sleep 0.1
    done
    [ -n "$worker" ] || fail "$way: no SMB worker started for the scheduled check"

    start=$(ms_now)
    if [ "$way" = Exit ]; then
        xdotool windowfocus --sync "$window" key ctrl+q
    else
        kill -TERM "$app"
    fi
    ended=
    for _ in $(seq 60); do
        if ! kill -0 "$app" 2>/dev/null || [ "$(awk '{print $3}' /proc/"$app"/stat 2>/dev/null)" = Z ]; then
            ended=$(( $(ms_now) - start ))
            break
        fi
        sleep 0.05
    done
    wait "$app" || true
    [ -n "$ended" ] || fail "$way: the program did not end within 3 s"
    [ "$ended" -le 3000 ] || fail "$way: the program took $ended ms to end"
    kill -0 "$worker" 2>/dev/null && fail "$way: the SMB worker $worker outlived the program"
    report+=("$way ended after $ended ms")
done

# The next start is not taken for a second instance: it shows its window.
"$program" &
again=$!
pids+=($again)
[ -n "$(window_of "$again")" ] || fail "the next start showed no window"
echo "3 passed, 0 failed (${report[*]})"
