#!/usr/bin/env bash
# Screenshots of the main window under an X server of its own (Xvfb), over a demo data folder: light (Qt's own
# palette) and dark (a KDE colour scheme in a config folder of its own, which Qt's KDE theme reads), written to
# docs/screenshots/ for the README. With --review DIR, the same two at 200 % go to DIR as well.
# Usage: tools/screenshots.sh [--review DIR] [BUILD_DIR]   (needs xvfb, xdotool and imagemagick)
# Nothing is sent to any network: every favorite is on the task "Manually", so no check runs.
set -euo pipefail
cd "$(dirname "$0")/.."
review=
if [ "${1:-}" = "--review" ]; then
    review=$2
    shift 2
fi
build=${1:-build}
program=$build/ostrilo
[ -x "$program" ] || { echo "no $program: build first (make build)" >&2; exit 2; }
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool imagemagick)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The demo data: four groups, favorites with new files, a history.
make_data() {
    local data=$1/Ostrilo
    mkdir -p "$data"
    python3 - "$data" <<'PY'
import sys
data = sys.argv[1]
def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")
open(f"{data}/ostrilo.grp", "wb").write(crlf(["Documents", "Music", "Video", "Others"]))
def group(items):
    out = ""
    for title, folder, group, count, checked in items:
        out += "F" + title + "\0" + "\0".join([folder, group, "Manually", count, "*", checked]) + "\1"
    return out.encode("latin-1")
open(f"{data}/Documents.grp", "wb").write(group([
    ("Reports", "\\\\fileserver\\Public\\Reports\\", "Documents", "3", "2026-12-14 09:45:00"),
    ("Contracts", "\\\\fileserver\\Legal\\Contracts\\", "Documents", "0", "2026-12-14 09:45:00"),
    ("Nightly builds", "ftp://buildbox/pub/nightly/", "Documents", "12", "2026-12-14 06:00:00"),
    ("Scans", "\\\\printer\\scans\\", "Documents", "0", "2026-12-13 18:30:00"),
]))
open(f"{data}/Reports.new", "wb").write(crlf(["\\\\fileserver\\Public\\Reports\\Q4 summary.pdf",
    "\\\\fileserver\\Public\\Reports\\Sales 2026-12.xlsx", "\\\\fileserver\\Public\\Reports\\Minutes.docx"]))
open(f"{data}/Music.grp", "wb").write(group([
    ("Albums", "\\\\nas\\Music\\Albums\\", "Music", "2", "2026-12-14 08:00:00"),
]))
for name in ("Video", "Others"):
    open(f"{data}/{name}.grp", "wb").write(b"")
open(f"{data}/ostrilo.log", "wb").write(crlf([
    "2026-12-14 09:45:00 - [Every 15 min]", '\t"Reports" has been changed! 3 new file(s)',
    "2026-12-14 06:00:00 - [Every day]", '\t"Nightly builds" has been changed! 12 new file(s)']))
PY
}

# A KDE colour scheme close to Breeze Dark.
make_dark_config() {
    mkdir -p "$1"
    cat >"$1/kdeglobals" <<'INI'
[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177
[Colors:View]
BackgroundNormal=27,30,32
BackgroundAlternate=35,38,41
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
INI
}

free_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo "$n"
}

# shot THEME SCALE OUT
shot() {
    local theme=$1 scale=$2 out=$3 home=$work/$1-$2
    mkdir -p "$home/appdata" "$home/run" "$home/config" "$home/home"
    chmod 700 "$home/run"
    make_data "$home/appdata"
    local display
    display=$(free_display)
    Xvfb ":$display" -screen 0 "$((1024 * scale))x$((700 * scale))x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

    local -a desktop=(-u XDG_CURRENT_DESKTOP -u KDE_SESSION_VERSION)
    if [ "$theme" = dark ]; then
        make_dark_config "$home/config"
        desktop=(XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5)
    fi
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_STYLE_OVERRIDE "${desktop[@]}" \
        DISPLAY=":$display" QT_SCALE_FACTOR="$scale" APPDATA="$home/appdata" XDG_RUNTIME_DIR="$home/run" \
        XDG_CONFIG_HOME="$home/config" HOME="$home/home" "$program" >/dev/null 2>&1 &
    app=$!
    local window
    window=$(DISPLAY=":$display" timeout 20 xdotool search --sync --onlyvisible --name '^Ostrilo 2\.2$' | head -n 1)
    sleep 2 # the first paint and the group counts' first tick
    DISPLAY=":$display" import -window "$window" "$out"
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    echo "$out"
}

mkdir -p docs/screenshots
shot light 1 docs/screenshots/main-light.png
shot dark 1 docs/screenshots/main-dark.png
if [ -n "$review" ]; then
    mkdir -p "$review"
    shot light 2 "$review/main-light-200.png"
    shot dark 2 "$review/main-dark-200.png"
fi
