#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it.
set -euo pipefail
clang_format=${1:-clang-format}
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
[ ${#files[@]} -gt 0 ] || exit 0
"$clang_format" --dry-run -Werror --style=file "${files[@]}"
echo "${#files[@]} files formatted"
