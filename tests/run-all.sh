#!/usr/bin/env bash
# Runs every test of the build folder given as $1 with CTest.
set -euo pipefail
build=${1:-build}
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 300 -j "$(nproc)"
