#!/usr/bin/env bash
# Soak: 100,000 frames of BasicGame and of the 10,000-rectangle sample through
# the real script host, with resident memory at the start and the end and the
# frame-time percentiles. Not part of CI (it takes about ten minutes).
#   bench/soak.sh [build folder] [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
build=${1:-build}
frames=${2:-100000}
start_private_xvfb
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
for project in samples/BasicGame samples/RectBench; do
  echo "== $project, $frames frames"
  "$build/bench/game/vantorel_game_bench" "$project" --frames "$frames" | grep -E '^(fps|frame_p50)'
done
