#!/usr/bin/env bash
# The command line: --help and --version answer on standard output with status 0, without a display and beside a
# running instance; an unknown option or an argument is refused on standard error with status 2; Qt's own options
# are let through to Qt.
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
passed=0

export APPDATA=$work/appdata XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$APPDATA" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# Runs the program with neither a display nor a Qt platform: what it prints must not need one.
run() {
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$@" >"$work/out" 2>"$work/err" || rc=$?
}

check_help() {
    for option in --help -h; do
        run "$option"
        [ "$rc" -eq 0 ] || fail "$option exited with $rc"
        head -n 1 "$work/out" | grep -qx 'Usage: ostrilo \[OPTION\]\.\.\.' || fail "$option: no usage line: $(head -n 1 "$work/out")"
        grep -qE '^  -h, --help +display this help and exit$' "$work/out" || fail "$option: --help not described"
        grep -qE '^  -v, --version +output version information and exit$' "$work/out" || fail "$option: --version not described"
        [ ! -s "$work/err" ] || fail "$option wrote to standard error: $(cat "$work/err")"
    done
    for option in --version -v; do
        run "$option"
        [ "$rc" -eq 0 ] || fail "$option exited with $rc"
        head -n 1 "$work/out" | grep -qx 'ostrilo 2\.2' || fail "$option: first line is $(head -n 1 "$work/out")"
        grep -q '^Copyright (C) 2026 ' "$work/out" || fail "$option: no copyright line"
        [ ! -s "$work/err" ] || fail "$option wrote to standard error"
    done
}

check_help
passed=$((passed + 1))

# Refusals: the reason and the hint, on standard error only, status 2, and no window or data folder made.
while IFS='|' read -r args reason; do
    # shellcheck disable=SC2086
    run $args
    [ "$rc" -eq 2 ] || fail "'$args' exited with $rc, not 2"
    [ ! -s "$work/out" ] || fail "'$args' wrote to standard output"
    grep -qF "ostrilo: $reason" "$work/err" || fail "'$args': no '$reason' in: $(cat "$work/err")"
    grep -qF "Try 'ostrilo --help' for more information." "$work/err" || fail "'$args': no hint"
    [ ! -e "$APPDATA/Ostrilo" ] || fail "'$args' made the data folder"
done <<'CASES'
--bogus|Unknown option 'bogus'.
-x|Unknown option 'x'.
--help --bogus|Unknown option 'bogus'.
bogus|unexpected argument 'bogus'
-style|Missing value after '-style'.
CASES
passed=$((passed + 1))

# Qt's options reach Qt: the window starts with them and makes the data folder.
QT_QPA_PLATFORM=offscreen "$program" -style Fusion -platform offscreen -reverse &
first=$!
for _ in $(seq 100); do
    [ -f "$APPDATA/Ostrilo/ostrilo.tsk" ] && break
    sleep 0.1
done
[ -f "$APPDATA/Ostrilo/ostrilo.tsk" ] || fail "the program did not start with Qt's options"
kill -0 "$first" 2>/dev/null || fail "the program ended with Qt's options"
passed=$((passed + 1))

# Beside the running instance, which holds the lock, --help and --version still answer.
check_help
kill -0 "$first" 2>/dev/null || fail "the running instance did not survive --help"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
