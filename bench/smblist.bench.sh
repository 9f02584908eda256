#!/usr/bin/env bash
# The recursive listing of a share folder holding 20,000 files in 200 folders: our walk (bench/smblist_bench)
# against `smbclient -N -c 'recurse; ls'` on the same folder, measured in the same run, median of 5 runs each.
# Prints the ratio ours / smbclient; the goal is at most 0.7 (folders listed ahead through several SMB workers).
#
# Usage: smblist.bench.sh BUILD_DIR. Runs inside the test network: reuses it when OSTRILO_TESTNET=1 (already inside
# the client namespace), otherwise brings one up and removes it afterwards.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

if [ "${OSTRILO_TESTNET:-}" != 1 ]; then
    state=$(mktemp -d /tmp/ostrilo-smblist.XXXXXX)
    rc=0
    "$repo/tests/testnet/up.sh" "$state" || rc=$?
    if [ $rc != 0 ]; then
        rm -rf "$state"
        [ $rc = 77 ] && { echo "smblist: skipped (network namespaces cannot be made here)"; exit 0; }
        echo "smblist: the test network did not come up (exit $rc)" >&2
        exit 1
    fi
    trap '"$repo/tests/testnet/down.sh" "$state" >/dev/null 2>&1; rm -rf "$state"' EXIT
    ip netns exec ostrilo-client env OSTRILO_TESTNET=1 OSTRILO_TESTNET_STATE="$state" bash "$0" "$build"
    exit
fi

server=198.18.0.2
share=Public
folder=bench-tree-$$
tree=$OSTRILO_TESTNET_STATE/shares/$share/$folder
runs=5
trap 'rm -rf "$tree"' EXIT

# The tree is made on disk, in the share's own folder, and removed afterwards.
/usr/bin/python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):
    path = os.path.join(root, "folder%03d" % d)
    os.makedirs(path)
    for f in range(100):
        open(os.path.join(path, "file%05d.txt" % (d * 100 + f)), "w").close()
PY

ours() { "$build/smblist_bench" "\\\\$server\\$share\\$folder\\"; }
peer() { smbclient "//$server/$share" -N -c "cd $folder; recurse; ls" 2>/dev/null; }
now() { date +%s%N; }

# Both listings must see the whole tree before their times mean anything.
found=$(ours)
[ "$found" = 20000 ] || { echo "smblist: our walk found $found files, not 20000" >&2; exit 1; }
listed=$(peer | grep -c 'file[0-9]*\.txt' || true)
[ "$listed" = 20000 ] || { echo "smblist: smbclient listed $listed files, not 20000" >&2; exit 1; }

our_times=()
peer_times=()
for ((i = 0; i < runs; i++)); do
    t0=$(now); ours >/dev/null; t1=$(now)
    peer >/dev/null; t2=$(now)
    our_times+=($(((t1 - t0) / 1000000)))
    peer_times+=($(((t2 - t1) / 1000000)))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
our_ms=$(median "${our_times[@]}")
peer_ms=$(median "${peer_times[@]}")
echo "smblist: 20000 files in 200 folders; ours ${our_ms} ms (runs: ${our_times[*]}), smbclient ${peer_ms} ms" \
    "(runs: ${peer_times[*]})"
awk -v a="$our_ms" -v b="$peer_ms" 'BEGIN { printf "smblist: ratio ours/smbclient %.2f (goal <= 0.7)\n", a / (b > 0 ? b : 1) }'
