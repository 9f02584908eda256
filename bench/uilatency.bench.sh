#!/usr/bin/env bash
# The longest stall of the UI thread (how late a 10 ms timer comes) while the real main window takes in a large
# result: a discovery scan publishing 20,000 tree nodes, a "Scan now" merging 20,000 new files into 40,000 listed,
# and a file search listing 20,000 found files. Goal: at most 50 ms each (median of RUNS runs; the max is printed
# too), with the wall time of each. The goal is absolute, from the issue that asked for it: no peer tool shows a
# window of ours, so there is no peer to time in the same run and no ratio. Needs no network: the window runs over
# the fakes of tests/support, offscreen, with user and data folders of its own in a scratch folder removed at the end.
#
# Usage: uilatency.bench.sh BUILD [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-${UILATENCY_RUNS:-3}}
bench=$build/uilatency_bench
[ -x "$bench" ] || { echo "uilatency: $bench is missing (build the uilatency_bench target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrilo-uilatency.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{home,run,data,config,cache,appdata,tmp}
chmod 700 "$work/run"
# No desktop: nothing reaches a session bus, a display or the user's folders.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" APPDATA="$work/appdata" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen \
    TZ=Europe/Berlin LC_ALL=C.UTF-8 LANG=C.UTF-8 \
    timeout 1200 "$bench" "$runs"
