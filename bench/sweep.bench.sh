#!/usr/bin/env bash
# The discovery scan's sweep against fping, inside the client namespace of the test network (made here and removed
# afterwards, or the one this runs in when OSTRILO_TESTNET=1). Three ranges, all inside 198.18.0.0/16: the client's
# /24 (198.18.0.1-198.18.0.254) and the /20 198.18.0.0-198.18.15.255 (4,096 addresses), each RUNS times a side, goal
# ratio <= 1.0; and the whole /16 (65,536 addresses), once a side (fping takes over a minute), goal ratio <= 0.02.
# The best time of a side counts; both must find the same hosts. Then `ostrilo scan 198.18.0.0/16 --no-names
# --no-shares --no-ftp` against the same fping run, goal ratio <= 0.02, and beside the sweep alone.
# Usage: sweep.bench.sh BUILD_DIR [RUNS]
set -uo pipefail
build=$(cd "${1:-build}" && pwd) || exit 2
runs=${2:-3}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$build/sweep_bench
[ -x "$bench" ] || { echo "sweep: $bench is not built"; exit 1; }

field() { # line key -> value
    sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"
}
ms_now() { echo $(( $(date +%s%N) / 1000000 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

inside() {
    command -v fping >/dev/null || { echo "sweep: fping is missing (tools/install-deps.sh bench installs it)"; return 1; }
    local failed=0
    for r in "198.18.0.1 198.18.0.254 1.0 $runs" "198.18.0.0 198.18.15.255 1.0 $runs" "198.18.0.0 198.18.255.255 0.02 1"; do
        read -r first last goal times <<<"$r"
        line=$("$bench" "$first" "$last" "$times") || { echo "sweep: $bench failed"; return 1; }
        ours=$(field "$line" ms)
        ours_alive=$(field "$line" alive)

        peer=
        peer_alive=
        for _ in $(seq "$times"); do
            start=$(ms_now)
            alive=$(fping -a -q -r 0 -t 200 -i 1 -g "$first" "$last" 2>/dev/null | sort -t. -k1,1n -k2,2n -k3,3n -k4,4n |
                paste -sd, -)
            took=$(( $(ms_now) - start ))
            [ -z "$peer" ] || [ "$took" -lt "$peer" ] && peer=$took
            peer_alive=$alive
        done

        result=$(ratio "$ours" "$peer")
        verdict=$(awk -v r="$result" -v g="$goal" 'BEGIN { print (r != "n/a" && r <= g ? "met" : "MISSED") }')
        same=yes
        [ "$ours_alive" = "$peer_alive" ] || { same=NO; failed=1; }
        echo "sweep $first-$last: ours $ours ms (mean $(field "$line" mean_ms) ms), fping -r 0 -t 200 -i 1 -g" \
            "$peer ms; best of $times each: ratio $result, goal <= $goal: $verdict;" \
            "same hosts: $same (ours $ours_alive; fping $peer_alive)"
    done

    # The command line's scan of the /16 (its hosts, as fping -g takes them), hosts only, against the same fping run
    # and the sweep alone: a command run costs about one sweep. FTP is left out too: the test network's stalling
    # servers hold an FTP probe for its whole deadline, by design.
    local home
    home=$(mktemp -d)
    start=$(ms_now)
    cli_alive=$(APPDATA=$home XDG_RUNTIME_DIR=$home HOME=$home "$build/ostrilo" scan 198.18.0.0/16 --no-names \
        --no-shares --no-ftp </dev/null 2>/dev/null | grep -E '^[0-9]' | cut -d' ' -f1 | paste -sd, -)
    cli=$(( $(ms_now) - start ))
    rm -rf "$home"
    result=$(ratio "$cli" "$peer")
    verdict=$(awk -v r="$result" 'BEGIN { print (r != "n/a" && r <= 0.02 ? "met" : "MISSED") }')
    same=yes
    [ "$cli_alive" = "$peer_alive" ] || { same=NO; failed=1; }
    echo "ostrilo scan 198.18.0.0/16 --no-names --no-shares --no-ftp: $cli ms (the sweep alone $ours ms), fping $peer ms:" \
        "ratio $result, goal <= 0.02: $verdict; same hosts: $same (ours $cli_alive)"
    return $failed
}

if [ "${OSTRILO_TESTNET:-}" = 1 ]; then
    inside
    exit $?
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "sweep: skipped (the test network needs root)"
    exit 0
fi

exec 9>/run/lock/ostrilo-testnet.lock
flock -w 1800 9 || { echo "sweep: gave up waiting for the test network"; exit 1; }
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
    3) echo "sweep: measuring in the test network that is already up" ;;
    77) echo "sweep: skipped (network namespaces cannot be made here)"; exit 0 ;;
    *) echo "sweep: the test network could not be made:"; tail -5 "$work/up.log"; exit 1 ;;
esac
ip netns exec ostrilo-client env OSTRILO_TESTNET=1 bash "${BASH_SOURCE[0]}" "$build" "$runs" 9>&-
