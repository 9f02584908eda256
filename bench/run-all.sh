#!/usr/bin/env bash
# Runs every benchmark script in bench/ against the build folder given as $1.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for b in "$here"/*.bench.sh; do
    echo "== $(basename "$b" .bench.sh)"
    bash "$b" "$build"
done
