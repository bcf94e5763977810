#!/usr/bin/env bash
# Builds the Windows programs on Linux with mingw-w64 into build-windows/:
# GoogleTest (from Debian's googletest sources) with the cross compiler, then
# vantorel.exe, the unit tests, the Win32 tests and the protocol peer.
#   scripts/windows.sh            (JOBS=n to change the parallelism)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake
gtest_src=${GTEST_SOURCE:-/usr/src/googletest}

for tool in x86_64-w64-mingw32-g++-posix cmake; do
  command -v "$tool" >/dev/null || { echo "windows.sh: $tool is missing (apt-get install g++-mingw-w64-x86-64-posix cmake)" >&2; exit 1; }
done
[[ -f $gtest_src/CMakeLists.txt ]] || { echo "windows.sh: no GoogleTest sources in $gtest_src (apt-get install googletest)" >&2; exit 1; }

# GoogleTest once per tree; its install folder is what find_package sees.
if [[ ! -f $out/googletest/install/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S "$gtest_src" -B "$out/googletest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out/googletest/install" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$out/googletest/build" -j"$jobs" >/dev/null
  cmake --install "$out/googletest/build" >/dev/null
fi

cmake -S tests/win32 -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOREL_WARNINGS_AS_ERRORS=ON -DGTest_DIR="$out/googletest/install/lib/cmake/GTest" >/dev/null
cmake --build "$out/build" -j"$jobs"
echo "windows.sh: built $out/build/vantorel.exe"
