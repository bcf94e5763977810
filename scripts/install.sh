#!/usr/bin/env bash
# Builds the engine and the C# side in Release and installs them under PREFIX:
#   PREFIX/lib/vantorel/vantorel             the engine
#   PREFIX/lib/vantorel/ScriptHost/          its script host (found next to the engine)
#   PREFIX/lib/vantorel/vantorel.exe         the Windows engine, for exports (when mingw-w64 is here)
#   PREFIX/lib/vantorel/vantorel-export      the export command (scripts/export.sh)
#   PREFIX/bin/vantorel                      -> ../lib/vantorel/vantorel
#   PREFIX/bin/vantorel-export               -> ../lib/vantorel/vantorel-export
#   PREFIX/share/vantorel/src/               the script host's and game API's sources, which an
#                                            export publishes with the .NET runtime of its target
#   PREFIX/share/vantorel/packages/          the Vantorel NuGet package, a local feed
#   PREFIX/share/vantorel/templates/         the dotnet new template package
# and registers, for the user running it, the feed as NuGet source vantorel-local and the
# template (dotnet new vantorel-game). Everything it puts under PREFIX is listed in
# PREFIX/lib/vantorel/install-manifest.txt, which scripts/uninstall.sh reads.
#   scripts/install.sh [PREFIX]      (default /usr/local; JOBS=n, BUILD=folder)
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-${PREFIX:-/usr/local}}
build=${BUILD:-build-release}
jobs=${JOBS:-$(nproc)}
dotnet_flags=(-nologo -v q -c Release)

[[ -n $prefix ]] || { echo "install.sh: PREFIX is empty" >&2; exit 2; }
command -v dotnet >/dev/null || { echo "install.sh: dotnet is not on PATH (the .NET SDK 8 or newer)" >&2; exit 1; }
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

# --- Build, into folders of its own: make test's build trees stay untouched.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target vantorel
# The Windows engine for win-x64 exports, where the cross compiler is at hand (as export.sh builds it).
windows_build=$build-windows
windows_engine=
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$windows_build" -j"$jobs" --target vantorel >/dev/null
  windows_engine=$windows_build/vantorel.exe
else
  echo "install.sh: no mingw-w64 (g++-mingw-w64-x86-64-posix): vantorel-export will make linux-x64 exports only" >&2
fi
rm -rf "$build/ScriptHost" "$build/packages"
dotnet publish engine/csharp/ScriptHost/Vantorel.ScriptHost.csproj "${dotnet_flags[@]}" -o "$build/ScriptHost"
dotnet pack engine/csharp/Vantorel/Vantorel.csproj "${dotnet_flags[@]}" -o "$build/packages"
dotnet pack engine/csharp/Templates/Vantorel.Templates.csproj "${dotnet_flags[@]}" -o "$build/packages/templates"
api_package=$(ls "$build"/packages/Vantorel.*.nupkg)
template_package=$(ls "$build"/packages/templates/Vantorel.Templates.*.nupkg)

# --- An earlier install goes first, so files it had and this one has not do not stay behind.
manifest=$prefix/lib/vantorel/install-manifest.txt
if [[ -f $manifest ]]; then
  bash scripts/uninstall.sh "$prefix"
fi
for command in vantorel vantorel-export; do
  if [[ -e $prefix/bin/$command || -L $prefix/bin/$command ]]; then
    echo "install.sh: $prefix/bin/$command is not from an install of this script; remove it first" >&2
    exit 1
  fi
done

# Manifest lines: "d <dir>" (made by the install), "f <file>", "l <symlink>", paths relative
# to PREFIX; "source <name> <folder>" and "template <package id>" for the registrations.
made_dirs=()
make_dir() { # relative path; records every folder it had to make, outermost first
  local path=$1 part= step
  IFS=/ read -ra steps <<<"$path"
  for step in "${steps[@]}"; do
    part=${part:+$part/}$step
    if [[ ! -d $prefix/$part ]]; then
      mkdir "$prefix/$part"
      made_dirs+=("$part")
    fi
  done
}
make_dir lib/vantorel
for dir in "${made_dirs[@]}"; do echo "d $dir"; done >"$manifest"
record() { echo "$*" >>"$manifest"; }
make_dir_recorded() {
  local before=${#made_dirs[@]} i
  make_dir "$1"
  for ((i = before; i < ${#made_dirs[@]}; i++)); do record "d ${made_dirs[i]}"; done
}
put_file() { # source, destination relative to PREFIX, mode
  make_dir_recorded "$(dirname "$2")"
  install -m "$3" "$1" "$prefix/$2"
  record "f $2"
}

put_file "$build/vantorel" lib/vantorel/vantorel 755
while read -r file; do
  put_file "$build/ScriptHost/$file" "lib/vantorel/ScriptHost/$file" 644
done < <(cd "$build/ScriptHost" && find . -type f | sed 's#^\./##' | sort)
[[ -z $windows_engine ]] || put_file "$windows_engine" lib/vantorel/vantorel.exe 755
put_file scripts/export.sh lib/vantorel/vantorel-export 755
# What an export builds the script host from: its project, the game API's, the shared props.
while read -r file; do
  put_file "engine/csharp/$file" "share/vantorel/src/$file" 644
done < <(cd engine/csharp && { echo Directory.Build.props; find ScriptHost Vantorel \( -name bin -o -name obj \) -prune -o -type f -print; } | sort)
make_dir_recorded bin
ln -s ../lib/vantorel/vantorel "$prefix/bin/vantorel"
record "l bin/vantorel"
ln -s ../lib/vantorel/vantorel-export "$prefix/bin/vantorel-export"
record "l bin/vantorel-export"
feed=share/vantorel/packages
put_file "$api_package" "$feed/$(basename "$api_package")" 644
put_file "$template_package" "share/vantorel/templates/$(basename "$template_package")" 644

# --- The user's NuGet source and dotnet new template.
# The folder of NuGet source $1, from dotnet nuget list source's two lines per source.
nuget_source_folder() {
  dotnet nuget list source --format detailed 2>/dev/null |
    awk -v name="$1" 'found { sub(/^[ \t]+/, ""); print; exit } $2 == name && $1 ~ /^[0-9]+\.$/ { found = 1 }'
}
feed_path=$prefix/$feed
current=$(nuget_source_folder vantorel-local)
if [[ -z $current ]]; then
  dotnet nuget add source "$feed_path" --name vantorel-local >/dev/null
elif [[ $current != "$feed_path" ]]; then
  echo "install.sh: NuGet source vantorel-local pointed to $current; now $feed_path" >&2
  dotnet nuget update source vantorel-local --source "$feed_path" >/dev/null
fi
record "source vantorel-local $feed_path"
# Installed over an older one, dotnet new would hold both and refuse the short name: replace it.
dotnet new uninstall Vantorel.Templates >/dev/null 2>&1 || true
dotnet new install "$prefix/share/vantorel/templates/$(basename "$template_package")" >/dev/null
record "template Vantorel.Templates"

echo "Installed Vantorel in $prefix: run $prefix/bin/vantorel <project folder>;"
echo "a new game: dotnet new vantorel-game -n MyGame && dotnet build MyGame && vantorel MyGame"
echo "to ship it: vantorel-export MyGame MyGame-linux (or --target win-x64)"
case ":$PATH:" in *":$prefix/bin:"*) ;; *) echo "Note: $prefix/bin is not on PATH." ;; esac
