"""What the export tests of both targets share: a copy of BasicGame far from the
checkout (its own title, a data file it reads at start, files that only build it),
and the export command run on it."""

import re
import shutil
import subprocess
import uuid
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SAMPLE = REPO / "samples" / "BasicGame"
EXPORT = REPO / "scripts" / "export.sh"
EXPORT_TIMEOUT = 400
PLAYER = (80, 200, 255)
DATA_TEXT = "level one: 7 coins"
NEWTONSOFT_VERSION = "13.0.4"
PACKAGE_LINE = '[Info] package: {"answer":42}'

# The folder a player moves the export to: spaces and letters outside ASCII.
MOVED_NAME = "Spiele für alle/日本 ゲーム 1"


def make_game(root):
    """A copy of samples/BasicGame in root/BasicGame that reads data/level.txt in its
    Start and has a title of its own; returns (folder, title)."""
    game = root / "BasicGame"
    shutil.copytree(SAMPLE, game, ignore=shutil.ignore_patterns("bin", "obj"))
    title = f"Exported-{uuid.uuid4().hex[:10]}"
    project = game / "project.json"
    text = project.read_text()
    original_title = re.search(r'"title"\s*:\s*"([^"]*)"', text).group(1)
    project.write_text(text.replace(original_title, title, 1))
    # The sample reaches the game API two folders up; this copy lies elsewhere.
    csproj = game / "BasicGame.csproj"
    api = REPO / "engine/csharp/Vantorel/Vantorel.csproj"
    text = csproj.read_text()
    replaced = text.replace('"../../engine/csharp/Vantorel/Vantorel.csproj"', f'"{api}"')
    assert replaced != text, "BasicGame.csproj no longer references the game API as expected"
    # A NuGet package of the game's own (the one the C# tests restore), which must ship with it.
    replaced = replaced.replace("</Project>", '  <ItemGroup>\n    <PackageReference Include="Newtonsoft.Json" '
                                f'Version="{NEWTONSOFT_VERSION}" />\n  </ItemGroup>\n</Project>')
    csproj.write_text(replaced)
    source = game / "Game.cs"
    text = source.read_text()
    marker = "protected override void Start()\n    {\n"
    assert marker in text, "BasicGame's Start is not where the test expects it"
    source.write_text(text.replace(
        marker, marker + '        Log.Info("data: " + System.IO.File.ReadAllText("data/level.txt").Trim());\n'
        '        Log.Info("package: " + Newtonsoft.Json.JsonConvert.SerializeObject(new { answer = 6 * 7 }));\n', 1))
    (game / "data").mkdir()
    (game / "data" / "level.txt").write_text(DATA_TEXT + "\n")
    # Only for building or for the developer: none of these belongs in the export.
    (game / "Extra.cs").write_text("namespace BasicGame;\ninternal static class Extra { }\n")
    (game / ".git").mkdir()
    (game / ".git" / "HEAD").write_text("ref: refs/heads/main\n")
    (game / "obj").mkdir()
    (game / "obj" / "stale.txt").write_text("old\n")
    # A tool of the developer's that exportignore leaves out, and exportignore itself.
    (game / "tools").mkdir()
    (game / "tools" / "gen.py").write_text("print('level one')\n")
    (game / "exportignore").write_text("# tools for making the levels\n/tools/\n")
    return game, title


def export(game, output, target, env=None):
    """Runs the export command; returns its CompletedProcess (text)."""
    return subprocess.run(["bash", str(EXPORT), str(game), str(output), "--target", target],
                          capture_output=True, text=True, timeout=EXPORT_TIMEOUT, env=env)


def size_in_line(stdout):
    """The size in MB that the export's last line gives, as a float."""
    match = re.search(r"\((\d+\.\d) MB\)", stdout)
    return float(match.group(1)) if match else None


def folder_bytes(folder):
    return sum(p.stat().st_size for p in folder.rglob("*") if p.is_file() and not p.is_symlink())


def files_naming(folder, needles):
    """The files below folder whose bytes hold one of needles (texts)."""
    found = []
    encoded = [n.encode() for n in needles if n]
    for path in folder.rglob("*"):
        if path.is_file():
            data = path.read_bytes()
            if any(n in data for n in encoded):
                found.append(str(path.relative_to(folder)))
    return found


def player_box(shot):
    """Left, top, right, bottom of the pixels in the player's colour, or None."""
    width, height, rgb = shot
    xs, ys = [], []
    target = bytes(PLAYER)
    for y in range(0, height, 2):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        at = row.find(target)
        while at != -1:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
            at = row.find(target, at + 1)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None
