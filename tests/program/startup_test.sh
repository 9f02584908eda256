#!/usr/bin/env bash
# The real program on an empty data folder: it writes the built-in tasks and the default groups, and a second
# start while it runs ends at once with exit code 0.
set -euo pipefail
program=$1
work=$(mktemp -d)
first=
cleanup() {
    local rc=$?
    if [ -n "$first" ]; then
        kill "$first" 2>/dev/null || true
        wait "$first" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$rc"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export APPDATA=$work/appdata XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
export QT_QPA_PLATFORM=offscreen
mkdir -p "$APPDATA" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
data=$APPDATA/Ostrilo

"$program" &
first=$!
for _ in $(seq 100); do
    [ -f "$data/Others.grp" ] && break
    sleep 0.1
done
[ -f "$data/ostrilo.tsk" ] || fail "no ostrilo.tsk"
[ "$(tr -cd '\n' < "$data/ostrilo.tsk" | wc -c)" -eq 127 ] || fail "ostrilo.tsk has not 127 lines"
[ "$(tr -cd '\r' < "$data/ostrilo.tsk" | wc -c)" -eq 127 ] || fail "ostrilo.tsk lines do not end in CR LF"
head -c 11 "$data/ostrilo.tsk" | cmp -s - <(printf '9\r\nManually') || fail "ostrilo.tsk does not start with 9 and Manually"
grep -qaE '^[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?'$'\r''$' "$data/ostrilo.tsk" || fail "no date-time text in ostrilo.tsk"
cmp -s "$data/ostrilo.grp" <(printf 'Documents\r\nMusic\r\nVideo\r\nOthers\r\n') || fail "ostrilo.grp is not the four default groups"
for g in Documents Music Video Others; do
    [ -f "$data/$g.grp" ] && [ ! -s "$data/$g.grp" ] || fail "$g.grp is not an empty file"
done

# A second start, also long after the first took the lock, ends at once with 0.
touch -d '1 hour ago' "$XDG_RUNTIME_DIR/Ostrilo2.lock"
rc=0
timeout 10 "$program" || rc=$?
[ "$rc" -eq 0 ] || fail "second start exited with $rc (124: it did not end)"
kill -0 "$first" 2>/dev/null || fail "the first instance did not survive the second start"
echo "1 passed, 0 failed"
