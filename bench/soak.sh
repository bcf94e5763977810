#!/usr/bin/env bash
# Soak: 100,000 frames of BasicGame and of the 10,000-rectangle sample through
# the real script host, with resident memory at the start and the end and the
# frame-time percentiles. Not part of CI (it takes about ten minutes).
#   bench/soak.sh [build folder] [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-100000}
xvfb_pid=
if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 230 260); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
      break
    fi
  done
fi
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
for project in samples/BasicGame samples/RectBench; do
  echo "== $project, $frames frames"
  "$build/bench/game/vantorel_game_bench" "$project" --frames "$frames" | grep -E '^(fps|frame_p50)'
done
