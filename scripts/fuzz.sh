#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from the committed corpus (tests/fuzz/corpus/<name>) and the seeds
# (tests/fuzz/seeds/<name>); what a run finds stays in build-fuzz/corpus/<name>
# (scripts/fuzz-corpus.sh minimises it into the committed corpus).
# Usage: scripts/fuzz.sh [seconds per target, default 60] [targets at a time, default 1]
set -euo pipefail
seconds=${1:-60}
parallel=${2:-1}
cd "$(dirname "$0")/.."
build=build-fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DVANTOREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"

# fuzz_one <target>: one bounded run, its output in build-fuzz/<target>.log.
fuzz_one() {
  local target=$1 name dirs dir
  name=$(basename "$target")
  dirs=("$build/corpus/$name")
  mkdir -p "${dirs[0]}"
  # New inputs go to the first folder; the committed ones are only read.
  for dir in "tests/fuzz/corpus/${name#fuzz_}" "tests/fuzz/seeds/${name#fuzz_}"; do
    [[ -d $dir ]] && dirs+=("$dir")
  done
  # Inputs up to 4 MiB; a finding stops the run with a non-zero status.
  "$target" -max_total_time="$seconds" -max_len=4194304 -rss_limit_mb=4096 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$build/" "${dirs[@]}" >"$build/$name.log" 2>&1
}

# report <target> <status>: the run's figures, or the end of its log when it found something.
report() {
  local name
  name=$(basename "$1")
  if (($2 == 0)); then
    echo "== $name: $(grep -E '^Done [0-9]+ runs' "$build/$name.log" | tail -n 1)"
  else
    echo "== $name FAILED (exit $2)" >&2
    tail -n 40 "$build/$name.log" >&2
    status=1
  fi
}

targets=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [[ -x $target ]] && targets+=("$target")
done
echo "== ${#targets[@]} fuzz targets, ${seconds}s each, $parallel at a time"
status=0
declare -A running=()
for target in "${targets[@]}"; do
  while ((${#running[@]} >= parallel)); do
    finished=
    if wait -n -p finished "${!running[@]}"; then code=0; else code=$?; fi
    report "${running[$finished]}" "$code"
    unset "running[$finished]"
  done
  fuzz_one "$target" &
  running[$!]=$target
done
for pid in "${!running[@]}"; do
  if wait "$pid"; then code=0; else code=$?; fi
  report "${running[$pid]}" "$code"
done
exit $status
