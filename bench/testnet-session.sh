# Sourced by benchmarks that need the test network. `bench_testnet NAME` sets `state` (the test network's state
# folder) and `in_client` (the command prefix that runs a program in the client namespace; empty when the
# benchmark already runs there). It uses the network it runs in when OSTRILO_TESTNET=1; otherwise it waits for
# tests/run-all.sh's lock, makes the network and removes it at exit. Paths added to `bench_remove` are removed at
# exit too. Exits 0 with a "skipped" line where the network cannot be made.
bench_made=0
bench_remove=()
in_client=()

bench_cleanup() {
    local path
    for path in "${bench_remove[@]}"; do
        [ -n "$path" ] && rm -rf "$path"
    done
    if [ $bench_made = 1 ]; then
        "$root/tests/testnet/down.sh" "$state" >/dev/null 2>&1 || echo "$bench_name: the test network was not fully removed" >&2
        rm -rf "$bench_work"
    fi
}

bench_testnet() {
    bench_name=$1
    trap bench_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    if [ "${OSTRILO_TESTNET:-}" = 1 ] && [ -n "${OSTRILO_TESTNET_STATE:-}" ]; then
        state=$OSTRILO_TESTNET_STATE
        return
    fi
    [ "$(id -u)" -eq 0 ] || { echo "$bench_name: skipped (needs root for the test network)"; exit 0; }
    # One test network per machine, shared with tests/run-all.sh through its lock.
    exec 9>/run/lock/ostrilo-testnet.lock
    flock -w 1800 9 || { echo "$bench_name: the test network stayed busy" >&2; exit 1; }
    # A network made by hand with up.sh: wait (bounded) until its owner removes it.
    for _ in $(seq 1 120); do
        ip netns list | grep -Eqw 'ostrilo-(client|srv1|srv2|bad|router)' || break
        sleep 5
    done
    bench_work=$(mktemp -d "${TMPDIR:-/tmp}/ostrilo-bench.XXXXXX")
    chmod 0755 "$bench_work"
    state=$bench_work/net
    local rc=0
    "$root/tests/testnet/up.sh" "$state" >"$bench_work/up.log" 2>&1 || rc=$?
    if [ $rc = 77 ]; then
        echo "$bench_name: skipped (network namespaces cannot be made here)"
        exit 0
    fi
    if [ $rc != 0 ]; then
        echo "$bench_name: the test network could not be made (up.sh exit $rc)" >&2
        cat "$bench_work/up.log" >&2
        rm -rf "$bench_work"
        exit 1
    fi
    bench_made=1
    in_client=(ip netns exec ostrilo-client)
}
