#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck over the native engine.
# Usage: scripts/lint.sh [build folder with compile_commands.json, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

# The Linux build's own sources; the Windows backend is checked by its own build.
mapfile -t sources < <(git ls-files 'engine/native/*.cpp' | grep -v '/win32/')

echo "== clang-tidy (${#sources[@]} files)"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$build" --quiet 2>&1 \
  | { grep -v -E '^[0-9]+ warnings? generated|^Suppressed [0-9]+ warnings|^Use -header-filter' || true; } \
  | tee "$build/clang-tidy.log"
if grep -q -E 'error:|warning:' "$build/clang-tidy.log"; then
  echo "clang-tidy found problems" >&2
  exit 1
fi

echo "== cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --inline-suppr --error-exitcode=1 -q \
  --suppress=missingIncludeSystem -I engine/native "${sources[@]}"
echo "lint clean"
