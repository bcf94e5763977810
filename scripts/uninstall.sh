#!/usr/bin/env bash
# Removes what scripts/install.sh put under PREFIX, as its manifest lists it, and nothing else:
# its files and symlinks, the folders it made (when they are empty again), the NuGet source
# vantorel-local (when it still points to this PREFIX's feed) and the dotnet new template.
#   scripts/uninstall.sh [PREFIX]      (default /usr/local)
set -euo pipefail
prefix=${1:-${PREFIX:-/usr/local}}
[[ -d $prefix ]] || { echo "uninstall.sh: $prefix is not a folder" >&2; exit 1; }
prefix=$(cd "$prefix" && pwd)
manifest=$prefix/lib/vantorel/install-manifest.txt
if [[ ! -f $manifest ]]; then
  echo "uninstall.sh: no Vantorel install in $prefix (no $manifest)"
  exit 0
fi

nuget_source_folder() {
  dotnet nuget list source --format detailed 2>/dev/null |
    awk -v name="$1" 'found { sub(/^[ \t]+/, ""); print; exit } $2 == name && $1 ~ /^[0-9]+\.$/ { found = 1 }'
}

dirs=()
while read -r kind rest; do
  case $kind in
    f | l) rm -f -- "${prefix:?}/$rest" ;;
    d) dirs=("$rest" "${dirs[@]}") ;; # innermost last in the file, so first here
    source)
      name=${rest%% *} folder=${rest#* }
      if command -v dotnet >/dev/null && [[ $(nuget_source_folder "$name") == "$folder" ]]; then
        dotnet nuget remove source "$name" >/dev/null
      fi
      ;;
    template)
      if command -v dotnet >/dev/null; then
        dotnet new uninstall "$rest" >/dev/null 2>&1 || true
      fi
      ;;
    *) echo "uninstall.sh: skipped a manifest line it does not know: $kind $rest" >&2 ;;
  esac
done <"$manifest"
rm -f -- "$manifest"
for dir in "${dirs[@]}"; do
  # A folder that holds something the install did not put there stays.
  rmdir -- "$prefix/$dir" 2>/dev/null || echo "uninstall.sh: kept $prefix/$dir (not empty)"
done
echo "Removed Vantorel from $prefix."
