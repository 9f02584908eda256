#!/usr/bin/env bash
# The echo against fping, inside the client namespace of the test network (made here and removed afterwards, or the
# one this runs in when OSTRILO_TESTNET=1). Goal: an echo to a dead address ends within its time-out plus 20 ms.
# Usage: echo.bench.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd) || exit 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$build/echo_bench
[ -x "$bench" ] || { echo "echo: $bench is not built"; exit 1; }

live=198.18.0.2
dead=198.18.0.50
first=198.18.0.1
last=198.18.0.254

field() { # line key -> value
    sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"
}
ms_now() { echo $(( $(date +%s%N) / 1000000 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

inside() {
    command -v fping >/dev/null || { echo "echo: fping is missing (tools/install-deps.sh bench installs it)"; return 1; }

    for timeout in 200 1000; do
        runs=$(( timeout == 200 ? 10 : 3 ))
        for method in ping raw tcp; do
            line=$("$bench" dead $dead $timeout $runs $method) || { echo "echo: $dead answered ($line)"; return 1; }
            over=$(field "$line" over_ms)
            verdict=$(awk -v o="$over" 'BEGIN { print (o <= 20 ? "met" : "MISSED") }')
            printf 'dead %-4s time-out %4d ms, %2d runs: mean %s ms, longest %s ms past the time-out' \
                "$method" "$timeout" "$runs" "$(field "$line" mean_ms)" "$over"
            printf '; a bare wait of the same length: %s ms past, %s late. Goal <= 20 ms: %s (%s late)\n' \
                "$(field "$line" bare_wait_over_ms)" "$(field "$line" bare_late)" "$verdict" "$(field "$line" late)"
        done
    done

    line=$("$bench" dead $dead 200 5)
    start=$(ms_now)
    for _ in 1 2 3 4 5; do fping -q -t 200 -r 0 $dead 2>/dev/null; done
    peer=$(( ($(ms_now) - start) / 5 ))
    echo "dead echo, 200 ms: ours $(field "$line" mean_ms) ms, fping -t 200 -r 0 $peer ms (process included):" \
        "ratio $(ratio "$(field "$line" mean_ms)" $peer)"

    line=$("$bench" live $live 200)
    peer=$(fping -c 200 -p 2 -q $live 2>&1 | sed -n 's/.*min\/avg\/max = [^/]*\/\([^/]*\)\/.*/\1/p')
    peer_us=$(awk -v m="$peer" 'BEGIN { printf "%.1f", m * 1000 }')
    echo "live echo round trip: ours $(field "$line" rtt_us) us, fping -c 200 avg $peer_us us:" \
        "ratio $(ratio "$(field "$line" rtt_us)" "$peer_us"); one whole call with its socket $(field "$line" once_us) us"

    line=$("$bench" sweep $first $last 200)
    start=$(ms_now)
    alive=$(fping -a -q -r 0 -t 200 -i 1 -g $first $last 2>/dev/null | wc -l)
    peer=$(( $(ms_now) - start ))
    echo "sweep of $first-$last, 200 ms: ours $(field "$line" ms) ms ($(field "$line" alive) alive)," \
        "fping -g -i 1 $peer ms ($alive alive): ratio $(ratio "$(field "$line" ms)" $peer)"
}

if [ "${OSTRILO_TESTNET:-}" = 1 ]; then
    inside
    exit $?
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "echo: skipped (the test network needs root)"
    exit 0
fi

exec 9>/run/lock/ostrilo-testnet.lock
flock -w 1800 9 || { echo "echo: gave up waiting for the test network"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrilo-bench.XXXXXX") || exit 2
chmod 0755 "$work"
made=0
cleanup() {
    [ $made = 1 ] && "$root/tests/testnet/down.sh" "$work/net"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$root/tests/testnet/up.sh" "$work/net" 2>"$work/up.log"
case $? in
    0) made=1 ;;
    3) echo "echo: measuring in the test network that is already up" ;;
    77) echo "echo: skipped (network namespaces cannot be made here)"; exit 0 ;;
    *) echo "echo: the test network could not be made:"; tail -5 "$work/up.log"; exit 1 ;;
esac
ip netns exec ostrilo-client env OSTRILO_TESTNET=1 bash "${BASH_SOURCE[0]}" "$build" 9>&-
