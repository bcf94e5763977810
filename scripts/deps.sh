#!/usr/bin/env bash
# Makes sure the Debian packages are installed that running a game needs
# (scripts/deps.sh run: the compiler, CMake and SDL2) or that also the tests,
# the Windows build and the tools need (scripts/deps.sh test, the default).
# As root it installs what is missing; otherwise it prints the command to run.
set -euo pipefail
mode=${1:-test}

packages=(cmake make g++ pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core libstb-dev)
if [[ $mode == test ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14 cppcheck
    libx11-dev libxtst-dev x11-utils xvfb xdotool imagemagick python3
    g++-mingw-w64-x86-64-posix wine wine64 googletest
    locales fonts-liberation
  )
elif [[ $mode != run ]]; then
  echo "usage: scripts/deps.sh [run|test]" >&2
  exit 2
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# The number-format tests also run under a German locale, which Debian does not
# generate by default.
if [[ $mode == test ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  else
    echo "Note: de_DE.UTF-8 is not generated; the locale test will use a stand-in." >&2
  fi
fi

if ! command -v dotnet >/dev/null 2>&1; then
  echo "The .NET SDK (dotnet) is not on PATH; install it from your distribution or Microsoft's packages." >&2
  exit 1
fi
