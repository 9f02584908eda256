#!/usr/bin/env bash
# `ostrilo scan` and `ostrilo search` on the test network: the tree as text, JSON and CSV, the switches that leave
# names, shares or FTP out, --save (and its refusal while the window runs), the file search's paths, and the end on
# SIGTERM. Results go to standard output only; standard error, not a terminal here, stays empty.
set -euo pipefail
program=$1
[ "${OSTRILO_TESTNET:-}" = 1 ] || { echo "needs the test network (tests/run-all.sh)"; exit 77; }
work=$(mktemp -d)
window=
cleanup() {
    local rc=$?
    if [ -n "$window" ]; then
        kill "$window" 2>/dev/null || true
        wait "$window" 2>/dev/null || true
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
data=$APPDATA/Ostrilo
servers=198.18.0.1-198.18.0.10

run() {
    rc=0
    timeout 120 "$program" "$@" >"$work/out" 2>"$work/err" || rc=$?
}
expect_ok() {
    [ "$rc" -eq 0 ] || fail "$* exited with $rc: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "$* wrote to standard error: $(cat "$work/err")"
}

# The tree as text: hosts in address order, their shares two blanks in, "ftp://" with its folders.
run scan "$servers"
expect_ok scan
grep -qE '^198\.18\.0\.2 - ' "$work/out" || fail "no named srv1 line in: $(head -5 "$work/out")"
grep -qE '^198\.18\.0\.3( - |$)' "$work/out" || fail "no srv2 line"
grep -qx '  Public' "$work/out" || fail "no Public share"
grep -qx '  ftp://' "$work/out" || fail "no FTP root"
grep -qx '    pub' "$work/out" || fail "no FTP folder pub"
grep -q 'Admin\$' "$work/out" && fail "the hidden share Admin\$ is listed"
[ "$(grep -E '^[0-9]' "$work/out" | cut -d' ' -f1)" = "$(grep -E '^[0-9]' "$work/out" | cut -d' ' -f1 | sort -V)" ] ||
    fail "hosts are not in address order"
[ ! -e "$data/ostrilo.fld" ] || fail "a scan without --save wrote ostrilo.fld"
passed=$((passed + 1))

# JSON and CSV of the same tree.
run scan "$servers" --json
expect_ok scan --json
python3 - "$work/out" <<'PY' || fail "the JSON is not the tree"
import json, sys
hosts = {h["address"]: h for h in json.load(open(sys.argv[1]))}
srv1 = hosts["198.18.0.2"]
assert srv1["name"], srv1
shares = [s["name"] for s in srv1["shares"]]
assert shares[:3] == ["Public", "Second", "Private"], shares
public = {f["name"] for f in srv1["shares"][0]["folders"]}
assert "Folder With Spaces" in public and "Café" in public, public
assert [f["name"] for f in srv1["ftp"]] == ["pub"], srv1["ftp"]
assert hosts["198.18.0.3"]["shares"] == [] and hosts["198.18.0.3"]["ftp"][0]["name"] == "pub"
PY
run scan "$servers" --csv
expect_ok scan --csv
head -n 1 "$work/out" | grep -qx 'host,name,resource' || fail "no CSV header"
grep -qE '^198\.18\.0\.2,[^,]+,\\\\198\.18\.0\.2\\Public\\Folder With Spaces\\$' "$work/out" || fail "no CSV row of a share folder"
grep -qx '198\.18\.0\.3,[^,]*,ftp://198\.18\.0\.3/pub/' "$work/out" || fail "no CSV row of an FTP folder"
passed=$((passed + 1))

# Hosts only: neither names nor shares nor FTP.
run scan 198.18.0.0/24 --no-names --no-shares --no-ftp
expect_ok scan --no-names --no-shares --no-ftp
grep -qx '198\.18\.0\.2' "$work/out" && grep -qx '198\.18\.0\.3' "$work/out" || fail "bare hosts missing: $(cat "$work/out")"
grep -q '^ ' "$work/out" && fail "a host has children without shares and FTP"
passed=$((passed + 1))

# --save writes the tree the Find folders page loads; refused while the window runs, naming it.
run scan "$servers" --save
expect_ok scan --save
[ -f "$data/ostrilo.fld" ] || fail "--save wrote no ostrilo.fld"
# The tree file is UTF-16LE, a line a node, a TAB a level, CR LF after each.
iconv -f UTF-16LE -t UTF-8 "$data/ostrilo.fld" >"$work/fld.txt" || fail "ostrilo.fld is not UTF-16LE"
grep -qE '^198\.18\.0\.2 - ' "$work/fld.txt" || fail "ostrilo.fld lacks srv1"
grep -q $'^\tPublic\r$' "$work/fld.txt" || fail "ostrilo.fld lacks its Public line in the tree file's form"
cp "$data/ostrilo.fld" "$work/saved.fld"
QT_QPA_PLATFORM=offscreen "$program" &
window=$!
for _ in $(seq 100); do
    [ -f "$data/ostrilo.tsk" ] && break
    sleep 0.1
done
run scan "$servers" --save
[ "$rc" -eq 2 ] || fail "scan --save beside the window exited with $rc"
grep -q "Ostrilo's window (process $window) runs" "$work/err" || fail "the refusal does not name the window: $(cat "$work/err")"
cmp -s "$data/ostrilo.fld" "$work/saved.fld" || fail "the refused scan changed ostrilo.fld"
run scan "$servers" --no-shares --no-ftp
expect_ok "scan beside the window"
kill "$window"
wait "$window" 2>/dev/null || true
window=
passed=$((passed + 1))

# The file search: one path per line, as found; JSON at the end.
run search "$servers" '*.txt'
expect_ok search
grep -qxF '\\198.18.0.2\Public\readme.txt' "$work/out" || fail "readme.txt not found: $(head -5 "$work/out")"
grep -qxF '\\198.18.0.2\Public\Folder With Spaces\nested\deep\file.txt' "$work/out" || fail "the deep file not found"
grep -vqE '\.txt$' "$work/out" && fail "a path that does not match *.txt"
run search "$servers" '*.txt;*.TXT' --json
expect_ok search --json
python3 -c 'import json,sys; p=json.load(open(sys.argv[1])); assert "\\\\198.18.0.2\\Public\\readme.txt" in p, p' "$work/out" ||
    fail "the JSON paths lack readme.txt"
passed=$((passed + 1))

# SIGTERM ends a long sweep, with status 130.
"$program" scan 198.18.0.0/16 --no-names --no-shares --no-ftp >"$work/out" 2>"$work/err" &
sweep=$!
sleep 0.5
kill -TERM "$sweep"
for _ in $(seq 100); do
    kill -0 "$sweep" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$sweep" 2>/dev/null && fail "the sweep did not end within 10 s of SIGTERM"
rc=0
wait "$sweep" || rc=$?
[ "$rc" -eq 130 ] || fail "a stopped sweep exited with $rc"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
