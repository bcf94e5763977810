"""vantorel-export for linux-x64, as a game developer ships a game and a player runs
it: BasicGame (a copy far from the checkout) is exported, the folder is moved to a
path with spaces and letters outside ASCII, and run with no dotnet on PATH,
DOTNET_ROOT and HOME empty, from another working folder, under the test run's X
display: the window opens, a held key moves the player, closing exits 0.
Slow (it builds the engine and publishes the script host with its runtime) and it
presses keys: runs alone."""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "integration"))
from harness import screenshot, wait_until  # noqa: E402
from exported import (DATA_TEXT, EXPORT, MOVED_NAME, PACKAGE_LINE, export, files_naming, folder_bytes,  # noqa: E402
                      make_game, player_box, size_in_line)

XCLOSE = os.environ.get("VANTOREL_XCLOSE", "")


class LinuxExport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not XCLOSE:
            raise unittest.SkipTest("VANTOREL_XCLOSE is not set; run the test through ctest")
        cls.root = Path(tempfile.mkdtemp(prefix="vantorel-export-"))
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.game, cls.title = make_game(cls.root)
        cls.output = cls.root / "out"
        cls.result = export(cls.game, cls.output, "linux-x64")
        if cls.result.returncode != 0:
            raise AssertionError(f"the export failed\n{cls.result.stdout}\n{cls.result.stderr}")

    def test_1_the_folder_holds_engine_host_runtime_game_and_launcher_only(self):
        out = self.output
        launcher = out / "BasicGame"
        self.assertTrue(os.access(launcher, os.X_OK))
        self.assertTrue(os.access(out / "engine/vantorel", os.X_OK))
        host = out / "engine/ScriptHost"
        for name in ("Vantorel.ScriptHost", "Vantorel.ScriptHost.dll", "Vantorel.dll", "libhostfxr.so",
                     "libcoreclr.so", "System.Private.CoreLib.dll"):
            self.assertTrue((host / name).is_file(), name)
        self.assertIn('"includedFrameworks"', (host / "Vantorel.ScriptHost.runtimeconfig.json").read_text())
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["BasicGame", "engine", "game"])

        game = out / "game"
        self.assertEqual((game / "project.json").read_bytes(), (self.game / "project.json").read_bytes())
        self.assertEqual((game / "data/level.txt").read_text().strip(), DATA_TEXT)
        self.assertTrue((game / "bin/Debug/net8.0/BasicGame.dll").is_file())
        # Only what the game runs with: no sources, project files, build folders, hidden
        # entries, symbol files, and no second game API beside the host's.
        shipped = sorted(str(p.relative_to(game)) for p in game.rglob("*") if p.is_file())
        self.assertEqual(shipped, sorted(["bin/Debug/net8.0/BasicGame.deps.json", "bin/Debug/net8.0/BasicGame.dll",
                                          "bin/Debug/net8.0/BasicGame.runtimeconfig.json",
                                          "bin/Debug/net8.0/Newtonsoft.Json.dll", "data/level.txt",
                                          "project.json"] + self.sample_extras()))
        self.assertEqual(list(out.rglob("*.pdb")), [])
        self.assertEqual(list(out.rglob("*.xml")), [])

    def sample_extras(self):
        """Files the sample itself has beyond its sources (sounds, images): copied as they are."""
        skip = {".cs", ".csproj", ".sln", ".props", ".targets"}
        return sorted(str(p.relative_to(self.game)) for p in self.game.rglob("*")
                      if p.is_file() and p.suffix not in skip and p.name != "project.json"
                      and not any(part in ("bin", "obj", "tools") or part.startswith(".")
                                  for part in p.relative_to(self.game).parts)
                      and p.relative_to(self.game).as_posix() not in ("data/level.txt", "exportignore"))

    def test_1_it_says_which_files_it_took_beside_the_build(self):
        taken = sorted(["data/level.txt"] + self.sample_extras())
        line = next((line for line in self.result.stdout.splitlines() if line.startswith("Included ")), None)
        self.assertIsNotNone(line, self.result.stdout)
        shown = ", ".join(taken[:5]) + (", ..." if len(taken) > 5 else "")
        self.assertEqual(line, f"Included {len(taken)} file{'s' if len(taken) != 1 else ''} beside the build: "
                               f"{shown} (list them in exportignore to leave them out)")

    def test_1_it_names_no_folder_of_this_machine_and_says_its_size(self):
        needles = [str(self.root), str(Path(__file__).resolve().parents[2]), tempfile.gettempdir() + "/vantorel-export",
                   str(Path.home()) + "/"]
        self.assertEqual(files_naming(self.output, needles), [])
        self.assertNotIn("warning", self.result.stderr)
        size = size_in_line(self.result.stdout)
        self.assertIsNotNone(size, self.result.stdout)
        self.assertAlmostEqual(size, folder_bytes(self.output) / 1e6, delta=0.2)
        self.assertLess(size, 120)

    def test_2_the_moved_folder_runs_without_dotnet(self):
        moved = self.root / MOVED_NAME
        moved.parent.mkdir(parents=True)
        shutil.move(str(self.output), str(moved))
        self.addCleanup(shutil.move, str(moved), str(self.output))
        empty_home, empty_root, elsewhere, tools = (self.root / n for n in ("home", "dotnet-root", "cwd", "tools"))
        for folder in (empty_home, empty_root, elsewhere, tools):
            folder.mkdir(exist_ok=True)
        # What the launcher itself uses, and nothing else: no dotnet anywhere on PATH.
        for tool in ("dirname", "readlink"):
            link = tools / tool
            if not link.exists():
                link.symlink_to(shutil.which(tool))
        env = {"PATH": str(tools), "HOME": str(empty_home), "DOTNET_ROOT": str(empty_root),
               "DISPLAY": os.environ.get("DISPLAY", ""), "VANTOREL_ERROR_SECONDS": "0"}
        self.assertIsNone(shutil.which("dotnet", path=env["PATH"]))

        log_path = self.root / "run.log"
        with open(log_path, "wb") as log:
            process = subprocess.Popen([str(moved / "BasicGame")], cwd=elsewhere, env=env, stdout=log,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
        self.addCleanup(lambda: process.poll() is None and (os.killpg(process.pid, 9), process.wait()))
        output = lambda: log_path.read_bytes().decode("utf-8", "replace")  # noqa: E731

        def search():
            if process.poll() is not None:
                return None
            found = subprocess.run(["xdotool", "search", "--name", "^" + self.title + "$"],
                                   capture_output=True, text=True, timeout=10).stdout.split()
            return found[0] if found else None
        window = wait_until(search, 30, 0.1)
        self.assertTrue(window, "no window of the exported game\n" + output())
        self.assertTrue(wait_until(lambda: "[Info] Running project: BasicGame" in output(), 20), output())
        self.assertIn(f"[Info] data: {DATA_TEXT}", output())
        self.assertIn(PACKAGE_LINE, output())

        # The script host is the export's own program, not dotnet.
        hosts = Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()
        self.assertEqual(len(hosts), 1, output())
        self.assertEqual(os.readlink(f"/proc/{hosts[0]}/exe"), str(moved / "engine/ScriptHost/Vantorel.ScriptHost"))

        before = wait_until(lambda: player_box(screenshot(window)), 20)
        self.assertIsNotNone(before, "the player is not on screen\n" + output())
        self.assertEqual(before[2] - before[0] + 1, 40, before)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Right"], timeout=20)
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        time.sleep(0.4)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        after = wait_until(lambda: (lambda box: box if box and box[0] > before[0] + 20 else None)(
            player_box(screenshot(window))), 10)
        self.assertIsNotNone(after, f"the player did not move right from {before}\n{output()}")
        self.assertEqual(after[1], before[1])

        subprocess.run([XCLOSE, window], check=True, timeout=10)
        try:
            self.assertEqual(process.wait(timeout=30), 0, output())
        except subprocess.TimeoutExpired:
            self.fail("the game did not end after its window was closed\n" + output())
        self.assertNotIn("[Error]", output())
        self.assertRegex(output(), r"\[Info\] BasicGame finished with \d+ squares collected\.\n$")

    def test_3_bad_requests_get_one_line_and_leave_nothing(self):
        taken = self.root / "taken"
        taken.mkdir(exist_ok=True)
        (taken / "file").write_text("x")
        no_project = self.root / "no-project"
        no_project.mkdir(exist_ok=True)
        cases = [
            ("no such target", [str(self.game), str(self.root / "t1"), "--target", "mac"],
             "unknown target mac"),
            ("no project.json", [str(no_project), str(self.root / "t2")], "no project.json in"),
            ("output not empty", [str(self.game), str(taken)], "is not empty"),
            ("output inside the project", [str(self.game), str(self.game / "dist")],
             "would be copied into itself"),
            ("unknown option", [str(self.game), str(self.root / "t3"), "--fast"], "unknown option --fast"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                result = subprocess.run(["bash", str(Path(__file__).resolve().parents[2] / "scripts/export.sh")]
                                        + args, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len([line for line in lines if line.startswith("vantorel-export:")]), 1, lines)
                self.assertIn(message, result.stderr)
        for made in ("t1", "t2", "t3"):
            self.assertFalse((self.root / made).exists(), made)
        self.assertFalse((self.game / "dist").exists())
        self.assertEqual([p.name for p in taken.iterdir()], ["file"])
        usage = subprocess.run(["bash", str(Path(__file__).resolve().parents[2] / "scripts/export.sh")],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(usage.returncode, 2)
        self.assertIn("Usage: vantorel-export <project folder> <output folder>", usage.stderr)

# The project folder every exportignore case runs on: files (folders made as needed) and,
# beside them, what never ships whatever exportignore says.
TREE = ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt", "assets/a.png", "assets/b.png",
        "assets/sub/c.png", "docs/notes.md/x.txt", "docs/tools/x.txt", "run.sh", "build.sh", "with space.txt",
        "trail ", "new\nline.txt", "st*r?[x].txt", "#hash.txt", "!bang.txt", "back\\slash", "a/b/c/d.txt",
        "level1.txt", "level2.txt", "levelA.txt", "notes.md"]
NEVER = ["Game.cs", "Game.csproj", "project.json", "exportignore", ".hidden", "bin/Debug/x.dll", "obj/y.txt"]

# exportignore's text -> the files of TREE it leaves out.
IGNORE_CASES = [
    ("no patterns", None, []),
    ("comments and blank lines", "# tools/\n\n   \n#*.py\n", []),
    ("a suffix at every level", "*.py\n", ["tools/gen.py", "tools/sub/deep.py"]),
    ("a folder at any level with everything in it", "tools/\n",
     ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt", "docs/tools/x.txt"]),
    ("a leading / anchors to the project folder", "/tools\n",
     ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt"]),
    ("a name without / matches at any level", "tools\n",
     ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt", "docs/tools/x.txt"]),
    ("an inner / anchors too", "b/c\n", []),
    ("an inner path", "a/b\n", ["a/b/c/d.txt"]),
    ("! takes a file back", "tools/*\n!tools/keep.txt\n", ["tools/gen.py", "tools/sub/deep.py"]),
    ("nothing comes back from a left-out folder", "/tools/\n!tools/keep.txt\n",
     ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt"]),
    ("the last match wins", "!run.sh\n*.sh\n", ["run.sh", "build.sh"]),
    ("negation after", "*.sh\n!run.sh\n", ["build.sh"]),
    ("? is one character", "level?.txt\n", ["level1.txt", "level2.txt", "levelA.txt"]),
    ("a range", "level[0-9].txt\n", ["level1.txt", "level2.txt"]),
    ("a negated range", "level[!0-9].txt\n", ["levelA.txt"]),
    ("a class", "level[[:alpha:]].txt\n", ["levelA.txt"]),
    ("a backwards range holds its first character", "level[2-0].txt\n", ["level2.txt"]),
    ("an unknown class matches nothing", "level[[:digits:]].txt\n", []),
    ("** in front", "**/sub\n", ["tools/sub/deep.py", "assets/sub/c.png"]),
    ("** at the end", "assets/**\n", ["assets/a.png", "assets/b.png", "assets/sub/c.png"]),
    ("** between", "a/**/d.txt\nassets/**/c.png\n", ["a/b/c/d.txt", "assets/sub/c.png"]),
    ("* stops at /", "assets*png\n/a*d.txt\n", []),
    ("a trailing / is for folders only", "notes.md/\n", ["docs/notes.md/x.txt"]),
    ("everything but text at the top", "*\n!*.txt\n",
     [f for f in TREE if "/" in f or not f.endswith(".txt")]),
    ("escaped # and !", "\\#hash.txt\n\\!bang.txt\n", ["#hash.txt", "!bang.txt"]),
    ("glob characters escaped", "st\\*r\\?\\[x].txt\n", ["st*r?[x].txt"]),
    ("a space, trailing spaces dropped", "with space.txt   \nrun.sh \n", ["with space.txt", "run.sh"]),
    ("an escaped trailing space", "trail\\ \n", ["trail "]),
    ("? matches a newline", "new?line.txt\n", ["new\nline.txt"]),
    ("a backslash", "back\\\\slash\n", ["back\\slash"]),
    ("CRLF lines", "/tools/\r\n*.png\r\n", ["tools/gen.py", "tools/sub/deep.py", "tools/keep.txt", "assets/a.png",
                                          "assets/b.png", "assets/sub/c.png"]),
    ("patterns that name nothing", "/\n!\n!/\n[\nzz[\n", []),
    ("regex characters are plain", "level1.t+t\n(run).sh\n^run.sh$\nlevel.\\.txt\n", []),
    ("the files that never ship stay out", "!Game.cs\n!exportignore\n!bin/\n!.hidden\n", []),
]


def listing(folder):
    """What the export would copy beside the build, as the names they have."""
    result = subprocess.run(["bash", str(EXPORT), str(folder), "--list"], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode(errors="replace"))
    names = []
    for line in result.stdout.decode().split("\n")[:-1]:
        names.append(re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), line))
    return names


class ExportIgnore(unittest.TestCase):
    """exportignore's patterns, run through the export's own file selection (--list builds
    nothing, so each case is quick)."""

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-ignore-"))
        self.addCleanup(shutil.rmtree, self.root, True)

    def make(self, name, files):
        folder = self.root / name
        for file in files:
            (folder / file).parent.mkdir(parents=True, exist_ok=True)
            (folder / file).write_text("x")
        return folder

    def test_patterns_leave_out_what_git_would(self):
        for number, (what, text, left_out) in enumerate(IGNORE_CASES):
            with self.subTest(what):
                folder = self.make(f"case{number}", TREE + NEVER)
                if text is not None:
                    (folder / "exportignore").write_bytes(text.encode())
                expected = sorted((f for f in TREE if f not in left_out), key=lambda f: f.encode())
                self.assertEqual(listing(folder), expected)

    def test_random_patterns_leave_out_what_git_leaves_out(self):
        # git is the reference for the patterns; the export never runs it. A "**" glued to other
        # characters is left out of the mix: git's own handling of it differs from its documentation.
        git = shutil.which("git")
        if git is None:
            self.skipTest("no git to compare with")
        atoms = ["*", "**/", "/**", "?", "/", "a", "b", "tools", "sub", ".txt", ".py", "[a-c]", "[!0-9]", "[]a]",
                 "[[:digit:]]", "[z-a]", "[[:bogus:]]", "[]-a]", "[a-]", "!", "\\*", "\\!", "\\#", "\\[", "\\ ", " ", "#", "level", "x", "d", "[", "a\\"]
        rng = random.Random(20270103)
        folder = self.make("random", TREE + ["project.json"])
        subprocess.run([git, "init", "-q", str(folder)], check=True, capture_output=True)
        compared = 0
        while compared < 120:
            lines = ["".join(rng.choice(atoms) for _ in range(rng.randint(1, 5))) for _ in range(rng.randint(1, 4))]
            if any(re.search(r"[^/]\*\*|\*\*[^/]", line.replace("\\*", "")) for line in lines):
                continue
            text = "\n".join(lines) + "\n"
            with self.subTest(text=text):
                (folder / ".gitignore").write_text(text)
                (folder / "exportignore").write_text(text)
                listed = subprocess.run([git, "ls-files", "-z", "--others", "--exclude-standard"], cwd=folder,
                                        capture_output=True, check=True).stdout
                kept = sorted((name for name in listed.decode().split("\0")
                               if name and name not in (".gitignore", "exportignore", "project.json")),
                              key=lambda f: f.encode())
                self.assertEqual(listing(folder), kept)
            compared += 1

    def test_garbage_and_overlong_lines_cost_one_warning(self):
        folder = self.make("garbage", ["project.json", "keep.txt", "drop.png"])
        garbage = random.Random(7).randbytes(1 << 20)
        (folder / "exportignore").write_bytes(garbage.replace(b"\n", b" ").replace(b"\r", b" ")[:200000] + b"\n"
                                              + b"a" * 100000 + b"\n" + b"*" * 5000 + b"\n"
                                              + garbage[200000:] + b"\n*.png\n")
        result = subprocess.run(["bash", str(EXPORT), str(folder), "--list"], capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"keep.txt\n")
        self.assertEqual(result.stderr, b"vantorel-export: warning: 3 lines of exportignore longer than 4096 bytes left out\n")

    def test_a_huge_exportignore(self):
        # 100,000 patterns that match nothing, one that leaves a file out, negations between.
        folder = self.make("huge", ["project.json", "keep/a.txt", "drop/b.txt"] + [f"many/f{i}.dat" for i in range(300)])
        lines = [f"!nothing{i}/x" if i % 3 == 0 else f"nomatch{i}/*.bin" for i in range(100000)]
        lines.insert(50000, "/drop/")
        (folder / "exportignore").write_text("\n".join(lines) + "\n")
        self.assertEqual(listing(folder), sorted(["keep/a.txt"] + [f"many/f{i}.dat" for i in range(300)]))

    def test_the_list_is_the_export_usage_otherwise(self):
        folder = self.make("usage", ["project.json"])
        result = subprocess.run(["bash", str(EXPORT), str(folder), str(self.root / "out"), "--list"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("vantorel-export <project folder> --list", result.stderr)
        self.assertFalse((self.root / "out").exists())


if __name__ == "__main__":
    unittest.main()
