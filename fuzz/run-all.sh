#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
cmake -S . -B build-fuzz -G Ninja -DOSTRILO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)"
status=0
for target in build-fuzz/*_fuzz; do
    name=$(basename "$target")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=fuzz/seeds/${name%_fuzz}
    [ -d "$seeds" ] || seeds=
    echo "== $name (${seconds}s)"
    if "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 "$corpus" $seeds 2>build-fuzz/$name.log; then
        grep -E '^(#[0-9]+[[:space:]]+DONE|Done)' build-fuzz/$name.log | tail -1
    else
        echo "FAILED: see build-fuzz/$name.log"; tail -20 build-fuzz/$name.log; status=1
    fi
done
exit $status
