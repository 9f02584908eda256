#!/usr/bin/env bash
# The folder check of one favorite on a tree of 20,000 files in 200 folders (echo, recursive listing with the time
# and mask rules, merge, new-file list and group file written): on srv1's share against `smbclient 'recurse; ls'`
# and on srv1's FTP server against `lftp find`, measured in the same run, median of 5 runs each. Prints the ratios
# (goal: at most 0.8), and the peak memory (max RSS) of the check of an FTP and of a share favorite on a tree of
# 100,000 files in 1,000 folders (goal: at most 80 MB).
#
# Usage: check.bench.sh BUILD     Makes the test network and removes it again, or uses the one it runs in when
#                                 OSTRILO_TESTNET=1 (inside the client namespace, OSTRILO_TESTNET_STATE set).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$build/check_bench
runs=${CHECK_RUNS:-5}
[ -x "$bench" ] || { echo "check: $bench is missing (build the check_bench target)" >&2; exit 1; }
command -v lftp >/dev/null || { echo "check: lftp is missing" >&2; exit 1; }
command -v smbclient >/dev/null || { echo "check: smbclient is missing" >&2; exit 1; }

source "$root/bench/testnet-session.sh"
bench_testnet check

# The same tree on the share's disk and in the anonymous FTP home: 200 folders of 100 files.
name=ostrilo-check-$$
share_tree=$state/shares/Public/$name
ftp_tree=$state/ftp/srv1/anon/$name
bench_remove+=("$share_tree" "$ftp_tree")
for tree in "$share_tree" "$ftp_tree"; do
    mkdir -p "$tree"
    (
        cd "$tree"
        for d in $(seq -w 0 199); do
            mkdir "folder$d"
            (cd "folder$d" && touch $(printf "file${d}%02d.txt " $(seq 0 99)))
        done
    )
    chmod -R a+rX "$tree"
done
expected=20000

now_ms() { echo $(($(date +%s%N) / 1000000)); }
timed() { local t0; t0=$(now_ms); "$@" >/dev/null; echo $(($(now_ms) - t0)); }
median() { tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ours() {
    local out
    out=$("${in_client[@]}" timeout 300 "$bench" "$@")
    [ "$out" = "files $expected" ] || { echo "check: our check of ${*: -1} gave: $out" >&2; exit 1; }
}
ours_share() { ours "\\\\198.18.0.2\\Public\\$name\\"; }
ours_ftp() { ours "$@" "ftp://198.18.0.2/$name/"; }
peer_share() {
    local n
    n=$("${in_client[@]}" timeout 300 smbclient //198.18.0.2/Public -N -c "cd $name; recurse; ls" 2>/dev/null |
        grep -c 'file[0-9]*\.txt' || true)
    [ "$n" = $expected ] || { echo "check: smbclient listed $n files" >&2; exit 1; }
}
peer_ftp() {
    local n
    n=$("${in_client[@]}" timeout 300 lftp -c "set cmd:fail-exit yes; set net:max-retries 1; open ftp://198.18.0.2; find /$name/" |
        grep -vc '/$')
    [ "$n" = $expected ] || { echo "check: lftp found $n files" >&2; exit 1; }
}

# A warm-up of each (server caches), then alternating runs.
ours_share; peer_share; ours_ftp; peer_ftp
ts_ours=() ts_peer=() tf_ours=() tf_peer=() tf_one=()
for _ in $(seq 1 "$runs"); do
    ts_ours+=("$(timed ours_share)")
    ts_peer+=("$(timed peer_share)")
    tf_ours+=("$(timed ours_ftp)")
    tf_peer+=("$(timed peer_ftp)")
    tf_one+=("$(timed ours_ftp --sessions 1)")
done
ms_ours=$(echo "${ts_ours[*]}" | median)
ms_peer=$(echo "${ts_peer[*]}" | median)
mf_ours=$(echo "${tf_ours[*]}" | median)
mf_peer=$(echo "${tf_peer[*]}" | median)
mf_one=$(echo "${tf_one[*]}" | median)
echo "check: 200 folders, 20000 files; median of $runs runs"
echo "check: share: ours ${ms_ours} ms [${ts_ours[*]}], smbclient ${ms_peer} ms [${ts_peer[*]}]"
echo "check: FTP:   ours ${mf_ours} ms [${tf_ours[*]}], lftp ${mf_peer} ms [${tf_peer[*]}]," \
    "ours on one session ${mf_one} ms [${tf_one[*]}]"
awk -v a="$ms_ours" -v b="$ms_peer" -v c="$mf_ours" -v d="$mf_peer" -v o="$mf_one" 'BEGIN {
    d = d > 0 ? d : 1
    printf "check: ratio share ours/smbclient %.2f, FTP ours/lftp %.2f (goal <= 0.8); FTP on one session/lftp %.2f\n",
        a / (b > 0 ? b : 1), c / d, o / d
}'

# Peak memory: one check of a favorite on 100,000 files in 1,000 folders, all of them new, on srv1's FTP server and
# on its Public share (the program's own process; the SMB workers hold one listing each).
big=ostrilo-check-big-$$
big_tree=$state/ftp/srv1/anon/$big
big_share=$state/shares/Public/$big
bench_remove+=("$big_tree" "$big_share")
mkdir -p "$big_tree"
(
    cd "$big_tree"
    for d in $(seq -w 0 999); do
        mkdir "folder$d"
        (cd "folder$d" && touch $(printf "file${d}%02d.txt " $(seq 0 99)))
    done
)
chmod -R a+rX "$big_tree"
cp -a "$big_tree" "$big_share"
for kind in FTP share; do
    folder="ftp://198.18.0.2/$big/"
    [ $kind = share ] && folder="\\\\198.18.0.2\\Public\\$big\\"
    out=$("${in_client[@]}" timeout 600 "$bench" --memory "$folder")
    case $out in "files 100000"*) ;; *) echo "check: our $kind check of the 100,000-file tree gave: $out" >&2; exit 1 ;; esac
    kib=$(echo "$out" | awk '/^peak memory/ {print $3}')
    awk -v k="$kib" -v kind="$kind" 'BEGIN {
        printf "check: peak memory of the %s check of 100000 files: %.1f MB (goal <= 80 MB)\n", kind, k / 1024 }'
done
