#!/usr/bin/env bash
# The README's run command, tried as a user would: `make run` must open
# BasicGame's window, run frames, and end with exit code 0 when the window is
# asked to close (as a window manager's close button does).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh

start_private_xvfb
run_pid=
cleanup() {
  [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

log=$(mktemp)
make --no-print-directory run >"$log" 2>&1 &
run_pid=$!

window=
for _ in $(seq 600); do
  window=$(xdotool search --name '^Vantorel - BasicGame$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && grep -q "Running project: BasicGame" "$log" && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.2
done
if [[ -z "$window" ]]; then
  echo "smoke run: BasicGame's window never appeared" >&2
  cat "$log" >&2
  exit 1
fi
sleep 1   # let it run some frames
build/tests/peers/vantorel_xclose "$window"

status=
for _ in $(seq 100); do
  if ! kill -0 "$run_pid" 2>/dev/null; then
    wait "$run_pid" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
run_pid=
grep -E '^\[(Info|Warn|Error)\]' "$log" || true
if [[ "$status" != 0 ]]; then
  echo "smoke run: make run ended with status ${status:-none (still running)}" >&2
  exit 1
fi
echo "smoke run: make run opened BasicGame and closed with exit code 0"
