#!/usr/bin/env bash
# The Debian package that `make package` builds (cpack -G DEB with the build's CPackConfig.cmake): its name and
# version, the dependencies dpkg-shlibdeps finds plus those Qt loads as plugins, the files of the installation
# under /usr only, and no maintainer scripts (removing the package must leave the users' data folders alone).
set -euo pipefail
program=$1
build=$(cd "$(dirname "$program")" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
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

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/out/ostrilo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }

field() { dpkg-deb --field "$deb" "$1"; }
check "Package is $(field Package)" test "$(field Package)" = ostrilo
check "Version is $(field Version), not $version" test "$(field Version)" = "$version"
check "Section is $(field Section)" test "$(field Section)" = net
check "Priority is $(field Priority)" test "$(field Priority)" = optional
check "no long description" test "$(field Description | wc -l)" -gt 2

# libqt6gui6 carries the xcb platform plugin; libqt6svg6 the SVG icon engine and image plugin, loaded by name.
depends=$(field Depends)
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6multimedia6 libsmbclient libcurl4 \
    libssl3 libqt6svg6; do
    check "Depends lacks $package: $depends" grep -qE "(^|, )$package(t64)?( \(|,|$)" <<<"$depends"
done
# QSoundEffect plays through PulseAudio's client library, which needs a server to talk to.
recommends=$(field Recommends)
check "Recommends lacks a PulseAudio server: $recommends" grep -qE '(^|, )pipewire-pulse \| pulseaudio(,|$)' <<<"$recommends"

id=org.ostrilo.Ostrilo
dpkg-deb --contents "$deb" | awk '{ print $NF }' >"$work/contents"
for path in ./usr/bin/ostrilo ./usr/libexec/ostrilo/ostrilo-smb ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/16x16/apps/$id.png ./usr/share/icons/hicolor/256x256/apps/$id.png \
    ./usr/share/man/man1/ostrilo.1.gz ./usr/share/doc/ostrilo/copyright \
    ./usr/lib/systemd/user/ostrilo.service; do
    check "the package lacks $path" grep -qxF "$path" "$work/contents"
done
# The package's prefix is CPack's, not the one the build was configured with.
execstart=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/ostrilo.service | grep '^ExecStart=' ||
    true)
check "the user unit's $execstart is not ExecStart=/usr/bin/ostrilo watch" \
    test "$execstart" = 'ExecStart=/usr/bin/ostrilo watch'
outside=$(grep -vE '^\./(usr/.*)?$' "$work/contents" || true)
check "the package holds files outside /usr: $outside" test -z "$outside"

dpkg-deb --control "$deb" "$work/control"
scripts=$(cd "$work/control" && ls -d preinst postinst prerm postrm config 2>/dev/null || true)
check "the package has maintainer scripts: $scripts" test -z "$scripts"

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
