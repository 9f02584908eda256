#!/usr/bin/env bash
# Runs every test of the build folder given as $1 with CTest, inside the client namespace of the test network
# (tests/testnet/), which is made first and removed afterwards, also when a test fails or the run is interrupted.
# Where namespaces cannot be made, the tests run without it and the `net` tests report themselves skipped.
# The exit code is CTest's; with CI set, a run fails when the test network cannot be made or any test was skipped,
# so that a green CI means every test ran.
#
# Usage: run-all.sh BUILD [CTEST ARGS...]
set -uo pipefail
# Read whole before it runs: a checkout or edit of this file during a run must not change the running script.
{
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-build}" && pwd) || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrilo-test.XXXXXX") || exit 2
chmod 0755 "$work" # the SMB guest account walks through it to the shares
state=$work/net
network=0
cleanup() {
    trap - EXIT INT TERM
    if [ $network = 1 ]; then
        "$root/tests/testnet/down.sh" "$state" || echo "run-all: the test network was not fully removed" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# CTest runs in the background while this shell waits, so that an interrupt or a kill of this script stops it at
# once; test programs it leaves behind in the client namespace are ended by down.sh.
child=""
stop() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
    exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM

# No test may touch the real home, session bus or display: every user folder is a fresh one under $work, and a test
# run through tests/testnet/own-dirs.sh gets folders of its own under $work/tests.
mkdir -p "$work"/{home,run,data,config,cache,appdata,tests}
chmod 0700 "$work/run"
env_vars=(
    HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
    XDG_CACHE_HOME="$work/cache" APPDATA="$work/appdata" TMPDIR="$work" OSTRILO_TEST_DIRS="$work/tests"
    QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LC_ALL=C.UTF-8 LANG=C.UTF-8
)
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY OSTRILO_TESTNET OSTRILO_TESTNET_STATE
# Further arguments go to CTest (e.g. -L net, -R testnet).
ctest_cmd=(ctest --test-dir "$build" --output-on-failure --timeout 300 -j 2 --output-junit "$work/ctest.xml" "${@:2}")
ci=0
[ -n "${CI:-}" ] && [ "${CI:-}" != false ] && [ "${CI:-}" != 0 ] && ci=1

# One test network per machine: runs started at the same time wait here for each other.
if [ "$(id -u)" -eq 0 ]; then
    exec 9>/run/lock/ostrilo-testnet.lock
    if ! flock -n 9; then
        echo "run-all: waiting for another test run to finish with the test network" >&2
        flock -w 3600 9 || { echo "run-all: gave up waiting for the test network" >&2; exit 1; }
    fi
    # Someone may be using the network made by hand with up.sh: wait (bounded) until it is removed. A network left
    # by a run that was killed outright (its owner is gone) is removed here.
    waited=0
    while grep -Eqw 'ostrilo-(client|srv1|srv2|bad|router)' <<<"$(ip netns list)"; do
        old=$(cat /run/ostrilo-testnet.state 2>/dev/null || true)
        owner=$(cat "$old/../run-all.pid" 2>/dev/null || true)
        if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then
            echo "run-all: removing the test network a killed run left behind" >&2
            "$root/tests/testnet/down.sh" "$old"
            case ${old%/net} in */ostrilo-test.*) rm -rf "${old%/net}" ;; esac
            continue
        fi
        if [ $waited -ge 600 ]; then
            echo "run-all: the test network of ${old:-an unknown state folder} is still up after 10 min;" \
                "remove it with tests/testnet/down.sh" >&2
            exit 1
        fi
        [ $waited = 0 ] && echo "run-all: waiting for the test network of ${old:-?} to be removed (up to 10 min)" >&2
        sleep 5
        waited=$((waited + 5))
    done
    echo $$ >"$work/run-all.pid"
fi

# From here on the network is ours to remove (down.sh leaves one that another state folder owns alone). The servers
# must not inherit the lock: a run killed outright would leave it held by them.
network=1
"$root/tests/testnet/up.sh" "$state" 9>&-
rc=$?
case $rc in
    0)
        echo "run-all: running the tests in the test network (state $state)" >&2
        # The lock descriptor stays here: the tests must not hold it.
        ip netns exec ostrilo-client env "${env_vars[@]}" OSTRILO_TESTNET=1 OSTRILO_TESTNET_STATE="$state" \
            "${ctest_cmd[@]}" 9>&- &
        child=$!
        wait "$child"
        ;;
    77)
        network=0
        if [ $ci = 1 ]; then
            echo "run-all: CI is set but the test network cannot be made here (network namespaces need root and" \
                "iproute2): the net tests would be skipped, so the run fails" >&2
            exit 1
        fi
        echo "run-all: no test network here (network namespaces cannot be made): the net tests will be skipped" >&2
        env "${env_vars[@]}" "${ctest_cmd[@]}" 9>&-
        ;;
    *)
        echo "run-all: the test network could not be made (up.sh exit $rc); not running the tests" >&2
        exit 1
        ;;
esac
rc=$?
if [ $ci = 1 ]; then
    # CTest's JUnit report marks a skipped test (GoogleTest skip, QSKIP, SKIP_RETURN_CODE) status="notrun".
    skipped=$(grep -o '<testcase name="[^"]*"[^>]*status="notrun"' "$work/ctest.xml" 2>/dev/null |
        sed -E 's/<testcase name="([^"]*)".*/  \1/' | head -20)
    if [ ! -s "$work/ctest.xml" ]; then
        echo "run-all: CTest wrote no report; cannot tell whether tests were skipped" >&2
        [ $rc = 0 ] && rc=1
    elif [ -n "$skipped" ]; then
        echo "run-all: CI is set and tests were skipped; a skipped test proves nothing, so the run fails:" >&2
        echo "$skipped" >&2
        [ $rc = 0 ] && rc=1
    fi
fi
exit $rc
}
