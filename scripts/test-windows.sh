#!/usr/bin/env bash
# Runs the Windows build (scripts/windows.sh) under Wine: the unit tests, the
# Win32 backend's tests, then vantorel.exe against the Windows peer.
# Uses a private Wine prefix in build-windows/wineprefix (made on first use,
# ~15 s) and the caller's DISPLAY, or a private Xvfb when DISPLAY is unset.
# Every step has a time limit; the prefix's Wine processes are ended at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
root=$PWD
build=$root/build-windows/build
export WINEPREFIX=$root/build-windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts in a new prefix
export VANTOREL_WIN_BUILD=$build
export PYTHONDONTWRITEBYTECODE=1

[[ -x $build/vantorel.exe ]] || { echo "test-windows.sh: no $build/vantorel.exe; run scripts/windows.sh" >&2; exit 1; }
for tool in wine wineserver xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "test-windows.sh: $tool is missing" >&2; exit 1; }
done


cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_private_xvfb

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "test-windows.sh: making the Wine prefix $WINEPREFIX"
  timeout 180 wineboot -i >/dev/null 2>&1 || { echo "test-windows.sh: wineboot failed" >&2; exit 1; }
fi
# One wineserver for the whole run, so each program starts quickly.
wineserver -p 60 || true

failed=0
run_step() {
  local name=$1 limit=$2
  shift 2
  echo "== $name"
  if ! timeout --kill-after=10 "$limit" "$@"; then
    echo "== $name FAILED" >&2
    failed=1
  fi
}

run_step "unit tests (Windows build)" 120 wine "$build/bin/vantorel_unit_tests.exe" --gtest_brief=1
run_step "Win32 backend tests" 180 wine "$build/bin/vantorel_win32_tests.exe" --gtest_brief=1

# The integration modules run side by side; each window has its own title.
# The modules in `alone` type into or click a window that must keep the focus
# for seconds, while every module shares one X display and one Wine desktop
# (where a window opened by another module takes the focus): they run after
# the others, one at a time.
modules=(test_wine_run test_wine_startup test_wine_text test_wine_groups test_wine_dist test_wine_sound)
alone=(test_wine_frames test_wine_draw test_wine_window test_wine_level2 test_wine_images test_wine_glyphs test_wine_export)
# A module in neither list would never run: that is a failure, not a skip.
for file in "$root"/tests/win32/test_wine_*.py; do
  module=$(basename "$file" .py)
  if [[ " ${modules[*]} ${alone[*]} " != *" $module "* ]]; then
    echo "test-windows.sh: $module is in tests/win32 but in neither list above; add it to modules or alone" >&2
    failed=1
  fi
done
logs=$(mktemp -d)
cd "$root/tests/win32"
run_modules() {
  local pids=() names=("$@") i
  for module in "${names[@]}"; do
    timeout --kill-after=10 240 python3 -m unittest -v "$module" >"$logs/$module.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "== ${names[$i]}: passed ($(grep -c ' ok$' "$logs/${names[$i]}.log") tests)"
    else
      echo "== ${names[$i]} FAILED" >&2
      cat "$logs/${names[$i]}.log" >&2
      failed=1
    fi
  done
}
run_modules "${modules[@]}"
for module in "${alone[@]}"; do
  run_modules "$module"
done
rm -rf "$logs"
exit $failed
