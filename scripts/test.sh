#!/usr/bin/env bash
# Runs the ctest suites of already built trees (default: build).
set -euo pipefail
builds=("${@:-build}")
cd "$(dirname "$0")/.."

# Window tests need an X display; start a private Xvfb when there is none.
xvfb_pid=
if [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 120); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
      break
    fi
  done
fi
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
