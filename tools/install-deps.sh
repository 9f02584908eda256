#!/usr/bin/env bash
# Installs the Debian packages a target needs, only those missing. Usage: install-deps.sh run|test|bench|fuzz|package
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libqt6svg6 libcurl4-openssl-dev libssl-dev libsmbclient-dev)
test=(libgtest-dev samba smbclient python3 python3-pyftpdlib python3-aiosmtpd iproute2 nftables procps dbus-daemon xvfb xdotool clang-format desktop-file-utils appstream groff-base systemd man-db dpkg-dev)
bench=(fping lftp)
fuzz=(clang libclang-rt-14-dev)
package=(dpkg-dev)

case "${1:-run}" in
    run) want=("${build[@]}") ;;
    test) want=("${build[@]}" "${test[@]}") ;;
    bench) want=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
    fuzz) want=("${build[@]}" "${fuzz[@]}") ;;
    package) want=("${build[@]}" "${package[@]}") ;;
    *) echo "usage: $0 run|test|bench|fuzz|package" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
