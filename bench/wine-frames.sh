#!/usr/bin/env bash
# Frame-rate figures of vantorel.exe under Wine, with the Linux build beside them.
#   bench/wine-frames.sh [seconds per figure, default 5]
# Needs scripts/windows.sh done; the Linux figures need a Linux build (BUILD,
# default build/, with its vantorel and tests/peers/dotnet-root/dotnet) and
# are left out when there is none. For each engine it prints:
#   sleep-only loop   iterations per second of a loop that only sleeps 1 ms
#                     (std::this_thread::sleep_for, as the frame loop does)
#   instant peer      frames per second against a peer that answers at once
#   1000 rects        frames per second with 1,000 rectangles per frame
#   10000 rects       frames per second with 10,000 rectangles per frame
# Frames are counted from the peer's record of the FRAME lines it received.
# Then, for Wine only, the renderer alone (vantorel_win32_probe --bench: the
# same scene drawn and presented in a loop, no script host):
#   renderer 10000        opaque rectangles
#   renderer 10000 a=128  half-transparent ones
# WIN_BUILD names another Windows build folder (default build-windows/build),
# to measure an older engine; the renderer lines need its probe.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
root=$PWD
seconds=${1:-5}
winbuild=${WIN_BUILD:-$root/build-windows/build}
linbuild=$root/${BUILD:-build}
work=$root/build-windows/bench
mkdir -p "$work"
export WINEPREFIX=$root/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

[[ -x $winbuild/vantorel.exe ]] || { echo "run scripts/windows.sh first" >&2; exit 1; }


cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
start_private_xvfb
[[ -f $WINEPREFIX/system.reg ]] || timeout 180 wineboot -i >/dev/null 2>&1
wineserver -p 60 || true

# The sleep-only loop, for both systems, from one source.
cat >"$work/sleeploop.cpp" <<'CPP'
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const auto start = std::chrono::steady_clock::now();
    long count = 0;
    double elapsed = 0;
    while (elapsed < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++count;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("%.0f\n", count / elapsed);
}
CPP
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/sleeploop.exe" "$work/sleeploop.cpp"
g++ -O2 -o "$work/sleeploop" "$work/sleeploop.cpp"

# frames per second of one engine run: $1 engine command (a bash array name),
# $2 peer folder (as the engine must be told), $3 main class, $4 rect count.
measure() {
  local -n engine=$1
  local dotnet_root=$2 main_class=$3 rects=$4 game_arg=$5 ws=$6
  rm -rf "$ws"
  mkdir -p "$ws/engine/csharp/ScriptHost/bin/Debug/net8.0" "$ws/game"
  echo x >"$ws/engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
  echo x >"$ws/game/Game.dll"
  printf '{ "name": "Bench", "title": "bench-%s", "width": 800, "height": 600, "mainClass": "%s", "mainAssembly": "Game.dll" }\n' \
    "$RANDOM" "$main_class" >"$ws/game/project.json"
  local log=$ws/peer.log peer_log=$7
  ( cd "$ws" && DOTNET_ROOT=$dotnet_root PEER_LOG=$peer_log PEER_RECT_COUNT=$rects \
      timeout $((seconds + 60)) "${engine[@]}" "$game_arg" >/dev/null 2>&1 ) &
  local pid=$!
  local waited=0
  until [[ -f $log ]] && (( $(grep -c '^RECV|FRAME' "$log" || true) >= 5 )); do
    sleep 0.2; waited=$((waited + 1))
    (( waited < 150 )) || { kill "$pid" 2>/dev/null; echo "no frames"; return; }
  done
  local c1 c2 t1 t2
  c1=$(grep -c '^RECV|FRAME' "$log"); t1=$(date +%s.%N)
  sleep "$seconds"
  c2=$(grep -c '^RECV|FRAME' "$log"); t2=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$c1 $c2 $t1 $t2" | awk '{ printf "%.0f\n", ($2 - $1) / ($4 - $3) }'
}

# The Linux peer does not record each FRAME of its Bench scene; it reports
# FRAMES|count|seconds when the engine shuts it down (SIGTERM closes the engine).
measure_linux_scene() {
  local ws=$1 dotnet_root=$2
  rm -rf "$ws"
  mkdir -p "$ws/engine/csharp/ScriptHost/bin/Debug/net8.0" "$ws/game"
  echo x >"$ws/engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
  echo x >"$ws/game/Game.dll"
  printf '{ "name": "Bench", "title": "bench-%s", "width": 800, "height": 600, "mainClass": "Bench", "mainAssembly": "Game.dll" }\n' \
    "$RANDOM" >"$ws/game/project.json"
  ( cd "$ws" && DOTNET_ROOT=$dotnet_root PEER_LOG=$ws/peer.log PEER_RECT_COUNT=10000 \
      exec timeout $((seconds + 60)) "$linbuild/vantorel" "$ws/game" >/dev/null 2>&1 ) &
  local pid=$!
  sleep $((seconds + 1))
  pkill -TERM -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep '^FRAMES|' "$ws/peer.log" 2>/dev/null | awk -F'|' '{ printf "%.0f\n", $2 / $3 }' | tail -1
}

wine_engine=(wine "$winbuild/vantorel.exe")
wws=$work/ws-wine
w_sleep=$(wine "$work/sleeploop.exe" "$seconds")
w_instant=$(measure wine_engine "Z:${winbuild//\//\\}\\peer-root" Normal 0 "Z:${wws//\//\\}\\game" "$wws" "Z:${wws//\//\\}\\peer.log")
w_rects=$(measure wine_engine "Z:${winbuild//\//\\}\\peer-root" Bench 10000 "Z:${wws//\//\\}\\game" "$wws" "Z:${wws//\//\\}\\peer.log")
w_rects1k=$(measure wine_engine "Z:${winbuild//\//\\}\\peer-root" Bench 1000 "Z:${wws//\//\\}\\game" "$wws" "Z:${wws//\//\\}\\peer.log")
probe=$winbuild/bin/vantorel_win32_probe.exe
renderer() { # $1 rectangles, $2 their opacity
  [[ -f $probe ]] || { echo -; return; }
  timeout $((seconds + 60)) wine "$probe" --title-hex "$(printf bench-probe-%s "$RANDOM" | od -An -tx1 | tr -d ' \n')" \
    --size 800 600 --seconds "$seconds" --bench "$1,$2" 2>/dev/null | tr -d '\r' | sed -n 's/^FPS|//p'
}
w_opaque=$(renderer 10000 255)
w_alpha=$(renderer 10000 128)
wineserver -k 2>/dev/null || true

l_sleep=$("$work/sleeploop" "$seconds")
l_instant=-; l_rects=-
if [[ -x $linbuild/vantorel && -x $linbuild/tests/peers/dotnet-root/dotnet ]]; then
  linux_engine=("$linbuild/vantorel")
  lws=$work/ws-linux
  l_instant=$(measure linux_engine "$linbuild/tests/peers/dotnet-root" Normal 0 "$lws/game" "$lws" "$lws/peer.log")
  l_rects=$(measure_linux_scene "$lws" "$linbuild/tests/peers/dotnet-root")
  [[ -n $l_rects ]] || l_rects=-
fi

printf '%-18s %12s %12s\n' "per second" "Wine (GDI)" "Linux (SDL)"
printf '%-18s %12s %12s\n' "sleep-only loop" "$w_sleep" "$l_sleep"
printf '%-18s %12s %12s\n' "instant peer" "$w_instant" "$l_instant"
printf '%-18s %12s %12s\n' "1000 rects" "$w_rects1k" "-"
printf '%-18s %12s %12s\n' "10000 rects" "$w_rects" "$l_rects"
printf '%-22s %8s %12s\n' "renderer 10000" "$w_opaque" "-"
printf '%-22s %8s %12s\n' "renderer 10000 a=128" "$w_alpha" "-"
