#!/usr/bin/env bash
# Makes a folder that runs a game on a machine without the .NET SDK or the engine:
#   <output>/<Game>            (linux-x64) the launcher, a shell script
#   <output>/<Game>.cmd        (win-x64) the launcher
#   <output>/engine/           the engine (vantorel or vantorel.exe) and, in ScriptHost/, its
#                              script host with its own .NET runtime, started without dotnet
#   <output>/game/             project.json, the game's other files, and its Release build
#                              (with its NuGet packages) where mainAssembly points
# The game's other files: everything in the project folder but bin/, obj/, hidden entries, what
# only builds the game (*.cs, *.csproj, *.sln, *.props, *.targets, nuget.config) and what the
# project's exportignore names (gitignore patterns); the export says which files it took.
#   vantorel-export <project folder> <output folder> [--target linux-x64|win-x64]
#   vantorel-export <project folder> --list     the game's other files, one a line; builds nothing
# From a checkout (scripts/export.sh) it builds the engine in build-release/ (linux-x64) or
# build-windows-release/ (win-x64, with mingw-w64); installed, it takes the installed engine.
# The .NET runtime for the target comes from NuGet (the runtime packs), like the game's packages.
set -euo pipefail

usage() {
  echo "Usage: vantorel-export <project folder> <output folder> [--target linux-x64|win-x64]"
  echo "       vantorel-export <project folder> --list"
}
fail() {
  echo "vantorel-export: $*" >&2
  exit 1
}

target=linux-x64
list_only=
positional=()
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --target) (($# >= 2)) || fail "--target needs a value (linux-x64 or win-x64)"; target=$2; shift 2 ;;
    --target=*) target=${1#--target=}; shift ;;
    --list) list_only=1; shift ;;
    --) shift; positional+=("$@"); break ;;
    -*) usage >&2; fail "unknown option $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} == (list_only ? 1 : 2))) || { usage >&2; exit 2; }
case $target in
  linux-x64 | win-x64) ;;
  *) fail "unknown target $target (linux-x64 or win-x64)" ;;
esac

project=${positional[0]}
output=${positional[1]:-}
# As the engine takes it: a path ending in project.json that is no folder means its folder.
if [[ $(basename -- "$project") == project.json && ! -d $project ]]; then project=$(dirname -- "$project"); fi
[[ -f $project/project.json ]] || fail "no project.json in $project"
project=$(cd "$project" && pwd -P)

# --- The project files that go beside the build, and exportignore.
# exportignore (in the project folder) takes gitignore patterns: "#" comments, blank lines, * ? [...]
# and **, a trailing / for folders only, a leading (or inner) / anchors to the project folder,
# ! takes a file back in, \ escapes. As in git, a file below a left-out folder cannot be taken
# back in. awk matches (export.sh needs it already; no Python or git where the export runs): each
# pattern becomes one extended regular expression over the whole relative path, and blocks of
# them are tried as one alternation first, so a path that no pattern names costs few matches.
ignore_awk='
# One character as a member of a bracket expression.
function member(c) {
  if (c == "\\" || c == "]" || c == "[" || c == "^" || c == "-") return "\\" c
  return c
}
function literal(c) {
  if (c ~ /[.[\]()*+?{}|$]/) return "[" c "]"
  if (c == "^") return "\\^"
  if (c == "\\") return "[\\\\]"
  return c
}
# A gitignore pattern (without ! and trailing /) as an ERE anchored at both ends; "" for one that
# matches nothing (an unclosed "[", a backslash at the end).
function to_regex(p,    anchored, out, i, n, c, j, k, e, name, last, high, body, negated, closing) {
  anchored = index(p, "/") > 0
  if (substr(p, 1, 1) == "/") p = substr(p, 2)
  out = anchored ? "^" : "^(.*/)?"
  n = length(p)
  for (i = 1; i <= n; i++) {
    c = substr(p, i, 1)
    if (c == "\\") {
      if (i == n) return ""
      i++; out = out literal(substr(p, i, 1)); continue
    }
    if (c == "*") {
      j = i
      while (j < n && substr(p, j + 1, 1) == "*") j++
      if (j > i && (i == 1 || substr(p, i - 1, 1) == "/")) {
        if (j == n) { out = out (i == 1 ? "[^/]*" : ".+"); i = j; continue }
        if (substr(p, j + 1, 1) == "/") { out = out "(.*/)?"; i = j + 1; continue }
      }
      out = out "[^/]*"; i = j; continue
    }
    if (c == "?") { out = out "[^/]"; continue }
    if (c == "[") {
      # A bracket expression up to its "]" ("]" first is a member). A negated one never matches
      # "/", as * and ? do not; a range that runs backwards holds its first character only; an
      # unknown class, or no "]", makes the pattern match nothing. All as in git.
      j = i + 1; body = ""; negated = 0; closing = 0
      if (substr(p, j, 1) == "!" || substr(p, j, 1) == "^") { negated = 1; j++ }
      k = j
      while (k <= n && (substr(p, k, 1) != "]" || k == j)) {
        c = substr(p, k, 1)
        if (c == "[" && substr(p, k + 1, 1) == ":" && (e = index(substr(p, k + 2), ":]")) > 0) {
          name = substr(p, k + 2, e - 1)
          if (name !~ /^(alnum|alpha|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit)$/) return ""
          body = body "[:" name ":]"; k += e + 3; continue
        }
        if (c == "\\" && k < n) { k++; c = substr(p, k, 1) }
        if (k + 2 <= n && substr(p, k + 1, 1) == "-" && substr(p, k + 2, 1) != "]") {
          last = k + 2; high = substr(p, last, 1)
          if (high == "\\" && last < n) { last++; high = substr(p, last, 1) }
          body = body member(c) (c < high ? "-" member(high) : "")
          k = last + 1; continue
        }
        if (c == "]") closing = 1
        else body = body member(c)
        k++
      }
      if (k > n) return ""
      if (body == "" && !closing) {
        if (!negated) return ""
        out = out "[^/]"; i = k; continue
      }
      out = out "[" (negated ? "^" : "") (closing ? "\\]" : "") (negated ? "/" : "") body "]"; i = k; continue
    }
    out = out literal(c)
  }
  return out "$"
}
function decode(s,    out, i, c) {
  if (index(s, "\\") == 0) return s
  out = ""
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\\") { i++; c = substr(s, i, 1); if (c == "n") c = "\n"; else if (c == "t") c = "\t"; else if (c == "r") c = "\r" }
    out = out c
  }
  return out
}
BEGIN {
  count = 0
  file = ENVIRON["VANTOREL_EXPORTIGNORE"]
  while (file != "" && (getline line < file) > 0) {
    sub(/\r$/, "", line)
    if (line == "" || substr(line, 1, 1) == "#") continue
    # No path is longer; the cap keeps a line of garbage from costing minutes.
    if (length(line) > 4096) { too_long++; continue }
    # Trailing spaces go unless the last one is escaped.
    while (line ~ / $/ && line !~ /\\ $/) line = substr(line, 1, length(line) - 1)
    negate = 0
    if (substr(line, 1, 1) == "!") { negate = 1; line = substr(line, 2) }
    dir_only = 0
    if (line ~ /\/$/) { dir_only = 1; line = substr(line, 1, length(line) - 1) }
    if (line == "" || (line = to_regex(line)) == "") continue
    count++; re[count] = line; negated[count] = negate; folders_only[count] = dir_only
  }
  if (too_long) printf "vantorel-export: warning: %d line%s of exportignore longer than 4096 bytes left out\n", too_long, too_long == 1 ? "" : "s" > "/dev/stderr"
  # Blocks of 256 patterns in one alternation: a path that matches none of a block skips it in
  # one match, so most paths cost count / 256 matches.
  blocks = int((count + 255) / 256)
  for (b = 1; b <= blocks; b++) {
    block[b] = re[(b - 1) * 256 + 1]
    for (i = (b - 1) * 256 + 2; i <= b * 256 && i <= count; i++) block[b] = block[b] "|" re[i]
  }
}
# Each line: "d" or "f", then the path relative to the project folder, escaped (\\ \n \t \r).
# The last pattern that matches decides; a path below a left-out folder is left out.
{
  type = substr($0, 1, 1); path = decode(substr($0, 2)); is_dir = type == "d"
  parent = path; sub(/\/[^\/]*$/, "", parent)
  out = parent != path && (parent in left_out)
  if (!out) {
    decided = 0
    for (b = blocks; b >= 1 && !decided; b--) {
      if (path !~ block[b]) continue
      last = b * 256; if (last > count) last = count
      for (i = last; i > (b - 1) * 256; i--) {
        if (folders_only[i] && !is_dir) continue
        if (path ~ re[i]) { out = !negated[i]; decided = 1; break }
      }
    }
  }
  if (is_dir) { if (out) left_out[path] = 1 }
  else if (!out) print NR
}'

# Sets game_files: the paths (relative, sorted) of the project's files that ship beside the build.
select_game_files() {
  local entries=() picked=() number
  mapfile -d '' entries < <(
    cd "$project" && find . -mindepth 1 \( -path ./bin -o -path ./obj -o -name '.*' \) -prune -o \
      \( -type d -o -type f ! -name '*.cs' ! -name '*.csproj' ! -name '*.sln' ! -name '*.props' \
      ! -name '*.targets' ! -iname nuget.config ! -path ./exportignore ! -path ./project.json \) \
      -printf '%y%P\0'
  )
  ignore_file=
  [[ ! -f $project/exportignore ]] || ignore_file=$project/exportignore
  [[ -z $ignore_file || -r $ignore_file ]] || fail "cannot read $ignore_file"
  if ((${#entries[@]})); then
    # Bytes, as git matches them, whatever the locale.
    local numbers
    numbers=$(printf '%s\0' "${entries[@]}" | escape_names | tr '\0' '\n' |
      LC_ALL=C VANTOREL_EXPORTIGNORE=$ignore_file awk "$ignore_awk") ||
      fail "could not match the files of $project against ${ignore_file:-no exportignore}"
    [[ -z $numbers ]] || mapfile -t picked <<<"$numbers"
  fi
  game_files=()
  for number in "${picked[@]}"; do game_files+=("${entries[number - 1]:1}"); done
  if ((${#game_files[@]})); then mapfile -d '' game_files < <(printf '%s\0' "${game_files[@]}" | LC_ALL=C sort -z); fi
}
# NUL-ended names in, the same with \ newline tab and carriage return written \\ \n \t \r out.
escape_names() {
  LC_ALL=C sed -z 's/\\/\\\\/g; s/\n/\\n/g; s/\t/\\t/g; s/\r/\\r/g'
}

if [[ -n $list_only ]]; then
  select_game_files
  ((${#game_files[@]} == 0)) || printf '%s\0' "${game_files[@]}" | escape_names | tr '\0' '\n'
  exit 0
fi
command -v dotnet >/dev/null || fail "dotnet is not on PATH (the .NET SDK 8 or newer builds the export)"

# --- Where the engine and the script host's sources are: a checkout, or an install.
self=$(readlink -f -- "${BASH_SOURCE[0]}")
here=$(dirname -- "$self")
if [[ -f $here/../engine/csharp/ScriptHost/Vantorel.ScriptHost.csproj ]]; then
  checkout=$(cd "$here/.." && pwd -P)
  sources=$checkout/engine/csharp
else
  checkout=
  sources=$(cd "$here/../../share/vantorel/src" 2>/dev/null && pwd -P) ||
    fail "the script host's sources are missing beside $self (expected ../../share/vantorel/src)"
fi
[[ -f $sources/ScriptHost/Vantorel.ScriptHost.csproj ]] || fail "no script host project in $sources"

# --- What project.json says, read as the engine reads it: the first "key": "text".
json_field() {
  grep -zoP "\"$1\"\\s*:\\s*\"\\K[^\"]*" "$project/project.json" | tr '\0' '\n' | head -n 1 || true
}
main_assembly=$(json_field mainAssembly)
[[ -n $main_assembly ]] || fail "project.json names no mainAssembly"
[[ -n $(json_field mainClass) ]] || fail "project.json names no mainClass"
case $main_assembly in
  /* | [A-Za-z]:* | *\\*) fail "mainAssembly must be a path relative to the project folder with / between its parts: $main_assembly" ;;
esac
case /$main_assembly/ in
  */../* | */./*) fail "mainAssembly must not contain . or .. parts: $main_assembly" ;;
esac
assembly_dir=$(dirname -- "$main_assembly")
assembly_file=$(basename -- "$main_assembly")

# The launcher's name: the game's name, with what Windows forbids in file names made "_".
name=$(json_field name)
[[ -n $name ]] || name=$(basename -- "$project")
name=$(printf '%s' "$name" | LC_ALL=C sed 's#[][<>:"/\\|?*[:cntrl:]]#_#g; s#^[. ]*##; s#[. ]*$##')
[[ -n $name ]] || name=Game
case ${name,,} in
  engine | game | engine.cmd | game.cmd) fail "the game's name \"$name\" is that of a folder of the export; give project.json another \"name\"" ;;
esac

# The game's project: the only .csproj of the folder, or the one named like the assembly.
shopt -s nullglob
projects=("$project"/*.csproj)
shopt -u nullglob
if ((${#projects[@]} == 0)); then
  fail "no .csproj in $project: the export builds the game from its project"
elif ((${#projects[@]} > 1)); then
  named=$project/${assembly_file%.dll}.csproj
  [[ -f $named ]] || fail "several .csproj in $project and none named ${assembly_file%.dll}.csproj"
  projects=("$named")
fi
game_project=${projects[0]}

# --- The output: a new or empty folder, neither the project nor inside what it copies.
output=$(realpath -m -- "$output")
[[ ! -e $output || -d $output ]] || fail "$output is not a folder"
[[ ! -d $output || -z $(ls -A -- "$output") ]] || fail "$output is not empty; remove it or name a new folder"
case $output/ in
  "$project"/*) relative=${output#"$project"/}
    case $relative in
      bin/* | obj/* | .*) ;;
      *) fail "the output folder lies in the project folder, where it would be copied into itself: $output" ;;
    esac ;;
esac
made_output=
[[ -d $output ]] || made_output=1
mkdir -p -- "$output"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-export.XXXXXX")
finished=
cleanup() {
  rm -rf -- "$work"
  if [[ -z $finished ]]; then
    find "${output:?}" -mindepth 1 -delete 2>/dev/null || true
    [[ -z $made_output ]] || rmdir -- "$output" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# --- The engine for the target.
engine_dir=$output/engine
mkdir -p "$engine_dir"
jobs=${JOBS:-$(nproc)}
case $target in
  linux-x64)
    engine_file=vantorel
    if [[ -n $checkout ]]; then
      build=$checkout/build-release
      cmake -S "$checkout" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF \
        -DVANTOREL_BUILD_BENCH=OFF >/dev/null
      cmake --build "$build" -j"$jobs" --target vantorel >/dev/null
      engine=$build/vantorel
    else
      engine=$here/vantorel
    fi
    ;;
  win-x64)
    engine_file=vantorel.exe
    if [[ -n $checkout ]]; then
      command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
        fail "the win-x64 engine is built with mingw-w64 (apt-get install g++-mingw-w64-x86-64-posix)"
      build=$checkout/build-windows-release
      cmake -S "$checkout" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$checkout/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF >/dev/null
      cmake --build "$build" -j"$jobs" --target vantorel >/dev/null
      engine=$build/vantorel.exe
    else
      engine=$here/vantorel.exe
      [[ -f $engine ]] || fail "this install has no vantorel.exe (mingw-w64 was missing when it was installed)"
    fi
    ;;
esac
[[ -f $engine ]] || fail "no engine at $engine"
install -m 755 "$engine" "$engine_dir/$engine_file"
# No symbols: smaller, and no trace of the build machine's folders.
if [[ $target == win-x64 ]]; then
  x86_64-w64-mingw32-strip "$engine_dir/$engine_file" 2>/dev/null || true
else
  strip "$engine_dir/$engine_file" 2>/dev/null || true
fi

# --- The script host with its own runtime, and the game, built afresh in the work folder so
# that the developer's bin/ and obj/ stay as they are. The source folders are mapped to /_/...
# in what the compiler writes (the embedded symbols keep line numbers for error reports).
path_map=$project=/_/game/%2C$sources=/_/vantorel/%2C$work=/_/build/
if [[ -n ${HOME:-} && $HOME != / ]]; then path_map=$path_map%2C$HOME=/_/home/; fi
dotnet_flags=(-nologo -v q -c Release --artifacts-path "$work/artifacts" "-p:PathMap=$path_map"
  -p:DebugType=embedded -p:GenerateDocumentationFile=false -p:ContinuousIntegrationBuild=true)
dotnet publish "$sources/ScriptHost/Vantorel.ScriptHost.csproj" "${dotnet_flags[@]}" -r "$target" \
  -p:SelfContained=true -o "$engine_dir/ScriptHost" >"$work/host.log" 2>&1 ||
  { cat "$work/host.log" >&2; fail "the script host did not build for $target"; }
dotnet publish "$game_project" "${dotnet_flags[@]}" --no-self-contained -p:UseAppHost=false \
  -o "$output/game/$assembly_dir" >"$work/game.log" 2>&1 ||
  { cat "$work/game.log" >&2; fail "the game did not build: $game_project"; }
[[ -f $output/game/$main_assembly ]] ||
  fail "the game's build has no $assembly_file, which project.json's mainAssembly names"
# The script host brings the game API; a copy beside the game would be a second one.
rm -f "$output/game/$assembly_dir/Vantorel.dll" "$output/game/$assembly_dir"/*.pdb

# --- project.json and the game's other files.
cp -p -- "$project/project.json" "$output/game/project.json"
select_game_files
for file in "${game_files[@]}"; do
  mkdir -p -- "$output/game/$(dirname -- "$file")"
  cp -p -- "$project/$file" "$output/game/$file"
done

# --- The launcher: relative to itself, so the folder runs from wherever it is moved to.
# A shipped game is not rebuilt under the player: no watching for new builds.
if [[ $target == linux-x64 ]]; then
  cat >"$output/$name" <<'EOF'
#!/bin/sh
# Starts the game in this folder, from any working folder.
here=$(dirname -- "$(readlink -f -- "$0")")
: "${VANTOREL_RELOAD:=0}"
export VANTOREL_RELOAD
exec "$here/engine/vantorel" "$here/game"
EOF
  chmod 755 "$output/$name"
  launcher=$output/$name
else
  printf '%s\r\n' '@echo off' 'rem Starts the game in this folder, from any working folder.' 'setlocal' \
    'if not defined VANTOREL_RELOAD set VANTOREL_RELOAD=0' '"%~dp0engine\vantorel.exe" "%~dp0game"' \
    'exit /b %ERRORLEVEL%' >"$output/$name.cmd"
  launcher=$output/$name.cmd
fi

# --- A check that nothing names this machine's folders.
patterns=(-e "$project" -e "$sources" -e "$work")
[[ -z $checkout ]] || patterns+=(-e "$checkout")
[[ -z ${HOME:-} || $HOME == / ]] || patterns+=(-e "$HOME/")
leaks=$(grep -rlF "${patterns[@]}" -- "$output" 2>/dev/null || true)
if [[ -n $leaks ]]; then
  echo "vantorel-export: warning: these files name folders of this machine:" >&2
  echo "$leaks" >&2
fi

# Tool scripts and notes ship unless exportignore names them: say what went in.
if ((${#game_files[@]})); then
  shown=$(printf '%s\0' "${game_files[@]:0:5}" | escape_names | tr '\0' '\n' | paste -sd '\t' | sed 's/\t/, /g')
  ((${#game_files[@]} <= 5)) || shown="$shown, ..."
  plural=s
  ((${#game_files[@]} != 1)) || plural=
  echo "Included ${#game_files[@]} file$plural beside the build: $shown (list them in exportignore to leave them out)"
fi

finished=1
bytes=$(du -sb -- "$output" | cut -f1)
echo "Exported $name for $target to $output ($(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }')): run $launcher"
