#!/usr/bin/env bash
# The recursive walk of an FTP tree of 20,000 files in 200 folders on srv1 (198.18.0.2): our walk (folders listed
# ahead on up to four sessions) against `lftp -c 'open ...; find'` in the same run, and for comparison our walk on one
# session and libcurl's easy interface. Prints the median wall times and the ratios (goal: ours at most 0.4 times
# lftp).
#
# Usage: ftpwalk.bench.sh BUILD     Makes the test network and removes it again, or uses the one it runs in when
#                                   OSTRILO_TESTNET=1 (inside the client namespace, OSTRILO_TESTNET_STATE set).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$build/ftpwalk_bench
runs=${FTPWALK_RUNS:-5}
[ -x "$bench" ] || { echo "ftpwalk: $bench is missing (build the ftpwalk_bench target)" >&2; exit 1; }
command -v lftp >/dev/null || { echo "ftpwalk: lftp is missing (tools/install-deps.sh bench)" >&2; exit 1; }

source "$root/bench/testnet-session.sh"
bench_testnet ftpwalk

# The tree, straight on the disk of srv1's anonymous FTP home: 10 folders of 19 subfolders, 100 files in each of
# the 200 folders.
name=ostrilo-bench-$$
tree=$state/ftp/srv1/anon/$name
bench_remove+=("$tree")
mkdir -p "$tree"
(
    cd "$tree"
    for i in $(seq -w 1 10); do
        for j in "" $(seq -w 1 19); do
            dir=d$i${j:+/e$j}
            mkdir -p "$dir"
            (cd "$dir" && touch $(printf 'file%03d.txt ' $(seq 1 100)))
        done
    done
)
chmod -R a+rX "$tree"
expected_files=20000

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ours() {
    local out
    out=$("${in_client[@]}" timeout 300 "$bench" "$@" 198.18.0.2 21 "/$name/")
    case $out in *"files $expected_files "*) ;; *) echo "ftpwalk: our walk found something else: $out" >&2; exit 1 ;; esac
}
peer() {
    local n
    n=$("${in_client[@]}" timeout 300 lftp -c "set cmd:fail-exit yes; set net:max-retries 1; open ftp://198.18.0.2; find /$name/" |
        grep -vc '/$')
    [ "$n" = $expected_files ] || { echo "ftpwalk: lftp found $n files" >&2; exit 1; }
}
timed() { local t0; t0=$(now_ms); "$@"; echo $(($(now_ms) - t0)); }
median() { tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One warm-up each (the server's directory cache, the client's page cache), then alternating runs.
ours >/dev/null
peer
t_ours=() t_lftp=() t_one=() t_curl=()
for _ in $(seq 1 "$runs"); do
    t_ours+=("$(timed ours)")
    t_lftp+=("$(timed peer)")
    t_one+=("$(timed ours --sessions 1)")
    t_curl+=("$(timed ours --curl)")
done
m_ours=$(echo "${t_ours[*]}" | median)
m_lftp=$(echo "${t_lftp[*]}" | median)
m_one=$(echo "${t_one[*]}" | median)
m_curl=$(echo "${t_curl[*]}" | median)
echo "ftpwalk: 200 folders, 20000 files; median of $runs runs: ours ${m_ours} ms, lftp ${m_lftp} ms," \
    "ours on one session ${m_one} ms, libcurl ${m_curl} ms"
echo "ftpwalk: runs ours [${t_ours[*]}] lftp [${t_lftp[*]}] one session [${t_one[*]}] libcurl [${t_curl[*]}]"
awk -v a="$m_ours" -v b="$m_lftp" -v o="$m_one" -v c="$m_curl" 'BEGIN {
    printf "ftpwalk: ratio ours/lftp %.2f (goal <= 0.40); one session/lftp %.2f, libcurl/lftp %.2f\n", a / b, o / b, c / b
}'
