#!/usr/bin/env bash
# The Windows build as a game developer installs it: one folder with the same
# layout as a Linux install's lib/vantorel, so the engine finds its script host
# next to itself from any working folder.
#   build-windows/dist/Vantorel/vantorel.exe
#   build-windows/dist/Vantorel/ScriptHost/        the script host (IL: the same on every OS)
#   build-windows/dist/Vantorel/packages/          the Vantorel NuGet package and the game template
# Put the folder anywhere and on PATH; `dotnet new install packages\Vantorel.Templates.*.nupkg`
# and `dotnet nuget add source <folder>\packages --name vantorel-local` as on Linux.
# Needs scripts/windows.sh to have built vantorel.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build-windows/build/vantorel.exe
dist=build-windows/dist/Vantorel
[[ -f $exe ]] || { echo "windows-dist.sh: no $exe; run scripts/windows.sh first" >&2; exit 1; }
command -v dotnet >/dev/null || { echo "windows-dist.sh: dotnet is not on PATH (the .NET SDK 8 or newer)" >&2; exit 1; }
flags=(-nologo -v q -c Release)

rm -rf "$dist"
mkdir -p "$dist/packages"
cp "$exe" "$dist/vantorel.exe"
dotnet publish engine/csharp/ScriptHost/Vantorel.ScriptHost.csproj "${flags[@]}" -o "$dist/ScriptHost"
dotnet pack engine/csharp/Vantorel/Vantorel.csproj "${flags[@]}" -o "$dist/packages"
dotnet pack engine/csharp/Templates/Vantorel.Templates.csproj "${flags[@]}" -o "$dist/packages"
echo "windows-dist.sh: $dist"
