"""vantorel-export for linux-x64, as a game developer ships a game and a player runs
it: BasicGame (a copy far from the checkout) is exported, the folder is moved to a
path with spaces and letters outside ASCII, and run with no dotnet on PATH,
DOTNET_ROOT and HOME empty, from another working folder, under the test run's X
display: the window opens, a held key moves the player, closing exits 0.
Slow (it builds the engine and publishes the script host with its runtime) and it
presses keys: runs alone."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "integration"))
from harness import screenshot, wait_until  # noqa: E402
from exported import (DATA_TEXT, MOVED_NAME, PACKAGE_LINE, export, files_naming, folder_bytes,  # noqa: E402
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
                      and not any(part in ("bin", "obj") or part.startswith(".")
                                  for part in p.relative_to(self.game).parts)
                      and p.relative_to(self.game).as_posix() != "data/level.txt")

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


if __name__ == "__main__":
    unittest.main()
