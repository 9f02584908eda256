#!/usr/bin/env bash
# `cmake --install` of the build into a scratch root: exactly the files of a desktop installation (program, SMB
# worker, desktop entry, AppStream metadata, icons, man page, documentation, the watcher's systemd user unit) and
# nothing of the tests; the desktop entry, the metadata, the man page and the unit pass their validators; the
# installed binaries carry no path of the build.
set -euo pipefail
program=$1
build=$(cd "$(dirname "$program")" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
for tool in desktop-file-validate appstreamcli groff readelf; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
failures=0
check() { # message, then the command that must succeed
    local message=$1
    shift
    "$@" || { echo "FAIL: $message"; failures=$((failures + 1)); }
}

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
usr=$root/usr
id=org.ostrilo.Ostrilo
sizes=(16 22 24 32 48 64 128 256)

# The whole list: a file of the tests, of GoogleTest or of the benchmarks would show up here.
expected=(bin/ostrilo libexec/ostrilo/ostrilo-smb lib/systemd/user/ostrilo.service
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg share/man/man1/ostrilo.1.gz
    share/doc/ostrilo/LICENSE share/doc/ostrilo/README.md share/doc/ostrilo/copyright
    share/doc/ostrilo/docs/screenshots/main-dark.png share/doc/ostrilo/docs/screenshots/main-light.png)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
outside=$(cd "$root" && find . -path ./usr -prune -o ! -name . -print)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . ! -type d | sed 's|^\./||' | sort) >"$work/diff" ||
    { cat "$work/diff"; fail "the installed files are not those of a desktop installation (< missing, > extra)"; }

for exe in bin/ostrilo libexec/ostrilo/ostrilo-smb; do
    check "$exe is not executable" test -x "$usr/$exe"
    # A build folder's path in RPATH or RUNPATH would load its libraries, or nothing once it is gone.
    paths=$(readelf -d "$usr/$exe" | grep -E '\((RPATH|RUNPATH)\)' || true)
    check "$exe carries a library path of the build: $paths" \
        bash -c '! grep -qF -e "$1" -e "$2" <<<"$3"' _ "$build" "$source" "$paths"
done
# Where src/platform/smbworkerpool.cpp looks when the worker is not beside the program.
check "the SMB worker is not at bin/../libexec/ostrilo/ostrilo-smb" test -x "$usr/bin/../libexec/ostrilo/ostrilo-smb"

# Each icon is as large as the folder it sits in says (PNG: width and height at bytes 16 to 23).
for size in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    check "$png is $dims" test "$dims" = "${size}x$size"
done

desktop=$usr/share/applications/$id.desktop
output=$(desktop-file-validate "$desktop" 2>&1) || true
check "desktop-file-validate: $output" bash -c '! grep -qiE "error|warning" <<<"$1"' _ "$output"
check "the desktop entry does not start ostrilo" grep -qx 'Exec=ostrilo' "$desktop"
check "the desktop entry names another icon" grep -qx "Icon=$id" "$desktop"

metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; check "appstreamcli validate found errors" false; }
check "the metadata does not launch $id.desktop" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"

man=$usr/share/man/man1/ostrilo.1.gz
# gzip -n: no file name (flag bit 3) and no time stamp (bytes 4 to 7), so that two builds give the same package.
header=$(od -An -tu1 -N8 "$man" | tr -s ' ')
check "the man page is not gzip without name and time: $header" test "$header" = " 31 139 8 0 0 0 0 0"
warnings=$(gzip -dc "$man" | LC_ALL=C.UTF-8 groff -t -man -ww -z -K utf8 2>&1)
check "the man page formats with warnings: $warnings" test -z "$warnings"
check "the man page does not start with NAME ostrilo" bash -c 'gzip -dc "$1" | grep -A1 -x ".SH NAME" | grep -q "^ostrilo \\\\- "' _ "$man"

unit=$usr/lib/systemd/user/ostrilo.service
check "the user unit does not start /usr/bin/ostrilo watch: $(grep '^ExecStart=' "$unit")" \
    grep -qx 'ExecStart=/usr/bin/ostrilo watch' "$unit"
if command -v systemd-analyze >/dev/null; then
    # ExecStart must name a program that exists, so a copy starts the scratch root's; man looks up Documentation=
    # in the scratch root's pages only. The user manager it makes needs a runtime folder; it gets empty ones of
    # its own. An unknown key or a bad value is only a warning (status 0), so any output fails too.
    mkdir -m 0700 "$work/unit" "$work/run" "$work/home"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$usr/bin/|" "$unit" >"$work/unit/ostrilo.service"
    man=no
    if command -v man >/dev/null; then man=yes; else echo "NOTE: man is missing: Documentation= was not looked up"; fi
    output=$(cd "$work/unit" && env HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/run" MANPATH="$usr/share/man" \
        systemd-analyze --user --man=$man verify ./ostrilo.service 2>&1) || output="(status $?) $output"
    check "systemd-analyze --user verify: $output" test -z "$output"
else
    echo "NOTE: systemd-analyze is missing (tools/install-deps.sh test installs systemd): the unit was not verified"
    # A green CI run means every check ran.
    case ${CI:-} in '' | false | 0) ;; *) check "CI is set and systemd-analyze is missing" false ;; esac
fi

check "copyright is not the license" cmp -s "$usr/share/doc/ostrilo/copyright" "$source/LICENSE"

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
