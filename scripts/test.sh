#!/usr/bin/env bash
# Runs the ctest suites of already built trees (default: build).
set -euo pipefail
builds=("${@:-build}")
cd "$(dirname "$0")/.."
source scripts/xvfb.sh

# Window tests need an X display; start a private Xvfb when there is none.
start_private_xvfb 90
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

# Sanitizer builds fail a test on any finding; system libraries' own
# process-lifetime allocations are listed in tests/lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for build in "${builds[@]}"; do
  echo "== ctest in $build"
  ctest --test-dir "$build" --output-on-failure -j4
done
