#!/usr/bin/env bash
# Renders the program icon from data/icons/ into the PNGs the program carries (src/ui/icons/ostrilo-<size>.png), so
# that the window and the desktop show one design. 16 to 24 pixels come from the small drawing, which keeps two
# Wi-Fi arcs and drops outlines that would blur there. Needs rsvg-convert (librsvg2-bin); optipng when present.
set -euo pipefail
cd "$(dirname "$0")/.."
big=data/icons/org.ostrilo.Ostrilo.svg
small=data/icons/org.ostrilo.Ostrilo-small.svg
for size in 16 22 24 32 48 64 128 256; do
    src=$big
    [ "$size" -le 24 ] && src=$small
    out=src/ui/icons/ostrilo-$size.png
    rsvg-convert --width "$size" --height "$size" --format png "$src" --output "$out"
    if command -v optipng >/dev/null; then
        optipng -quiet -o7 -strip all "$out"
    fi
    echo "$out"
done
