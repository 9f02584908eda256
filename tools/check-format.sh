#!/usr/bin/env bash
# Fails when a C++ source of the project is not as clang-format (.clang-format) writes it; `make format` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (tools/install-deps.sh test)" >&2; exit 1; }
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp')
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run -Werror "${files[@]}" 2>"$report"; then
    grep -o '^[^:]*' "$report" | sort -u | sed 's/^/check-format: not formatted: /' >&2
    echo "check-format: run make format" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as clang-format writes them"
