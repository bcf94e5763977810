#!/usr/bin/env bash
# The native engine's lint: include directions between its folders (from
# scripts/layers.txt), formatting (clang-format-14 with .clang-format),
# clang-tidy (checks in .clang-tidy) and cppcheck. Every step runs; the script
# fails when any of them found something.
# Usage: scripts/lint.sh [build folder with compile_commands.json, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0

# Every native source, new files included.
mapfile -t native < <(git ls-files --cached --others --exclude-standard 'engine/native/*.cpp' 'engine/native/*.h' | sort -u)

echo "== include directions (scripts/layers.txt, ${#native[@]} files)"
# One line per include that the table does not allow:
#   <file>:<line>: <folder> may not include <header>
if ! awk '
  FNR == NR {
    sub(/#.*/, "")
    if ($0 !~ /:/) next
    folder = $0; sub(/:.*/, "", folder); gsub(/[ \t]/, "", folder)
    rest = $0; sub(/^[^:]*:/, "", rest)
    known[folder] = 1
    n = split(rest, entries, /[ \t]+/)
    for (i = 1; i <= n; i++) if (entries[i] != "") { allowed[folder, entries[i]] = 1; order[++arrows] = folder SUBSEP entries[i] }
    next
  }
  FNR == 1 {
    path = FILENAME; sub(/^engine\/native\//, "", path)
    from = path; sub(/\/[^\/]*$/, "", from)
    if (from == path) from = "."
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
    to = header; sub(/\/[^\/]*$/, "", to)
    if (to == header) to = "."
    if (to == from) next
    if (allowed[from, header]) { used[from, header] = 1; next }
    if (allowed[from, to]) { used[from, to] = 1; next }
    why = (from in known) ? "" : " (" from " is not in scripts/layers.txt)"
    printf "%s:%d: %s may not include %s%s\n", FILENAME, FNR, from, header, why
    bad = 1
  }
  END {
    # An arrow no include takes is a dependency the table claims but the code
    # does not have: the table would stop telling the architecture.
    for (i = 1; i <= arrows; i++) {
      if (order[i] in used) continue
      split(order[i], pair, SUBSEP)
      printf "scripts/layers.txt: %s: %s is allowed but nothing there includes it\n", pair[1], pair[2]
      bad = 1
    }
    exit bad
  }
' scripts/layers.txt "${native[@]}"; then
  echo "include directions: the lines above break scripts/layers.txt" >&2
  failed=1
fi

echo "== clang-format"
unformatted=()
for file in "${native[@]}"; do
  clang-format-14 --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]} > 0)); then
  for file in "${unformatted[@]}"; do
    echo "$file: not as .clang-format has it (clang-format-14 -i $file)"
  done
  echo "clang-format: ${#unformatted[@]} files differ" >&2
  failed=1
fi

# The Linux build's own sources; the Windows backend is checked by its own build.
mapfile -t sources < <(printf '%s\n' "${native[@]}" | grep '\.cpp$' | grep -v '/win32/')

echo "== clang-tidy (${#sources[@]} files)"
printf '%s\n' "${sources[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy-14 -p "$build" --quiet 2>&1 \
  | { grep -v -E '^[0-9]+ warnings? generated|^Suppressed [0-9]+ warnings|^Use -header-filter' || true; } \
  | tee "$build/clang-tidy.log"
if grep -q -E 'error:|warning:' "$build/clang-tidy.log"; then
  echo "clang-tidy found problems" >&2
  failed=1
fi

echo "== cppcheck"
if ! cppcheck --enable=warning,performance,portability --std=c++20 --inline-suppr --error-exitcode=1 -q \
  --suppress=missingIncludeSystem -I engine/native "${sources[@]}"; then
  failed=1
fi

if ((failed)); then
  echo "lint found problems" >&2
  exit 1
fi
echo "lint clean"
