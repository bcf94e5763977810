#!/usr/bin/env bash
# Runs the ctest suites of already built trees (default: build).
set -euo pipefail
builds=("${@:-build}")
cd "$(dirname "$0")/.."

# Each window test starts an Xvfb of its own (scripts/with-xvfb.sh, in its ctest
# command), so no display is needed here.

# Sanitizer builds fail a test on any finding; system libraries' own
# process-lifetime allocations are listed in tests/lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# ThreadSanitizer cannot place its shadow memory on kernels that randomise
# addresses with more bits than it expects; its runs go without that.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi

for build in "${builds[@]}"; do
  echo "== ctest in $build"
  prefix=()
  select=()
  # The ThreadSanitizer tree runs only the tests that start threads (the
  # "threads" label): the others would repeat the plain tree's runs, slower.
  if grep -q '^VANTOREL_SANITIZE_THREAD:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    prefix=("${no_aslr[@]}")
    select=(-L threads)
  fi
  tree_start=$SECONDS
  "${prefix[@]}" ctest --test-dir "$build" --output-on-failure -j4 "${select[@]}"
  echo "== ctest in $build took $((SECONDS - tree_start)) s"
done
