#!/usr/bin/env bash
# Grows the committed fuzz corpus: runs every target (scripts/fuzz.sh) from it,
# then keeps, per target, a small set of inputs that reaches all the code
# reached so far beyond the seeds in tests/fuzz/corpus/<name>. Commit the
# result; scripts/fuzz.sh starts from it.
# Usage: scripts/fuzz-corpus.sh [seconds per target, default 300; 0 only merges
#        what build-fuzz/corpus holds] [targets at a time, default 4]
set -euo pipefail
seconds=${1:-300}
parallel=${2:-4}
cd "$(dirname "$0")/.."
build=build-fuzz

((seconds == 0)) || bash scripts/fuzz.sh "$seconds" "$parallel"

for target in "$build"/tests/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  short=${name#fuzz_}
  corpus=tests/fuzz/corpus/$short
  seeds=tests/fuzz/seeds/$short
  work=$(mktemp -d)
  mkdir "$work/merged"
  # The seeds go in first, so what the merge adds is only what they do not
  # already reach; they stay where they are.
  [[ -d $seeds ]] && cp "$seeds"/* "$work/merged/"
  inputs=()
  [[ -d $corpus ]] && inputs+=("$corpus")
  inputs+=("$build/corpus/$name")
  # Covering the edges, not every hit count of them, and the first 4 KiB of each
  # input, keeps the corpus to a few hundred KB in all: a run soon finds the
  # counts and the long inputs again from there.
  "$target" -set_cover_merge=1 -use_counters=0 -max_len=4096 -rss_limit_mb=4096 -timeout=10 \
    "$work/merged" "${inputs[@]}" >"$build/$name.merge.log" 2>&1 ||
    { echo "== $name: the merge failed" >&2; tail -n 20 "$build/$name.merge.log" >&2; exit 1; }
  if [[ -d $seeds ]]; then
    for seed in "$seeds"/*; do rm -f "$work/merged/$(basename "$seed")"; done
  fi
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$work/merged"/* "$corpus/" 2>/dev/null || true
  rm -rf "$work"
  echo "== $name: $(find "$corpus" -type f | wc -l) inputs, $(($(du -sb "$corpus" | cut -f1) / 1024)) KB"
done
echo "== corpus: $(($(du -sb tests/fuzz/corpus | cut -f1) / 1024)) KB"
