"""vantorel-export for win-x64 under Wine: the export of BasicGame (a copy far from
the checkout) carries vantorel.exe, the script host with the .NET runtime for
Windows and the game; moved to a path with spaces and letters outside ASCII, its
launcher (BasicGame.cmd, through Wine's cmd) opens the window, a held key moves
the player, closing exits 0. No Linux dotnet takes part in the run: DOTNET_ROOT
and USERPROFILE are unset and Windows has no dotnet.exe here.

Runs with WINEPREFIX and DISPLAY from scripts/test-windows.sh; it presses keys,
so it runs alone. The export step needs the .NET SDK and mingw-w64 on Linux."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

import xclose

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "integration"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "export"))
from harness import screenshot, wait_until  # noqa: E402
from exported import (DATA_TEXT, MOVED_NAME, PACKAGE_LINE, export, files_naming, make_game,  # noqa: E402
                      player_box, size_in_line)
from wine_harness import winpath  # noqa: E402

WINDOW_WAIT = 60.0


class Launch:
    """BasicGame.cmd through Wine's cmd, its output read through a pipe."""

    def __init__(self, test, launcher, cwd, title, dll_overrides="mshtml="):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DOTNET_ROOT", "USERPROFILE", "VANTOREL_ENGINE")}
        # Wine's own mscoree stays on (test-windows.sh turns it off to keep the Mono
        # installer out of a new prefix): the .NET host needs it for paths outside ASCII.
        env.update(WINEDEBUG="-all", VANTOREL_ERROR_SECONDS="0", WINEDLLOVERRIDES=dll_overrides)
        self.title = title
        self.text = b""
        self.process = subprocess.Popen(["wine", "cmd", "/c", winpath(launcher)], cwd=cwd, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        test.addCleanup(self.kill)

    def read(self):
        for chunk in iter(lambda: self.process.stdout.read1(4096), b""):
            self.text += chunk

    def output(self):
        return self.text.decode("utf-8", "replace").replace("\r\n", "\n")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(10)
        self.process.stdout.close()

    def find_window(self):
        """The window's id, or None once the run has ended or after WINDOW_WAIT."""
        def search():
            if self.process.poll() is not None:
                return "ended"
            found = subprocess.run(["xdotool", "search", "--name", "^" + self.title + "$"],
                                   capture_output=True, text=True, timeout=10).stdout.split()
            return found[0] if found else None
        found = wait_until(search, WINDOW_WAIT, 0.2)
        return None if found == "ended" else found


class WindowsExport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("WINEPREFIX"):
            raise unittest.SkipTest("WINEPREFIX is not set; run through scripts/test-windows.sh")
        cls.root = Path(tempfile.mkdtemp(prefix="vantorel-wine-export-"))
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.game, cls.title = make_game(cls.root)
        cls.output = cls.root / "out"
        result = export(cls.game, cls.output, "win-x64")
        if result.returncode != 0:
            raise AssertionError(f"the export failed\n{result.stdout}\n{result.stderr}")
        cls.result = result
        cls.moved = cls.root / MOVED_NAME
        cls.moved.parent.mkdir(parents=True)
        shutil.copytree(cls.output, cls.moved)

    def test_1_the_export_is_complete(self):
        out = self.output
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["BasicGame.cmd", "engine", "game"])
        self.assertTrue((out / "engine/vantorel.exe").read_bytes().startswith(b"MZ"))
        host = out / "engine/ScriptHost"
        for name in ("Vantorel.ScriptHost.exe", "Vantorel.ScriptHost.dll", "Vantorel.dll", "hostfxr.dll",
                     "coreclr.dll", "System.Private.CoreLib.dll"):
            self.assertTrue((host / name).is_file(), name)
        self.assertFalse(list(host.glob("*.so")), "a Linux runtime file in the Windows export")
        for name in ("BasicGame.dll", "Newtonsoft.Json.dll"):
            self.assertTrue((out / "game/bin/Debug/net8.0" / name).is_file(), name)
        self.assertEqual((out / "game/data/level.txt").read_text().strip(), DATA_TEXT)
        # The game's exportignore leaves its tools out, and is not shipped itself.
        self.assertFalse((out / "game/tools").exists())
        self.assertFalse((out / "game/exportignore").exists())
        self.assertIn(b"\r\n", (out / "BasicGame.cmd").read_bytes())
        needles = [str(self.root), str(Path(__file__).resolve().parents[2]), str(Path.home()) + "/"]
        self.assertEqual(files_naming(out, needles), [])
        self.assertIsNotNone(size_in_line(self.result.stdout), self.result.stdout)

    def test_2_the_moved_export_runs_under_wine_and_keys_move_the_player(self):
        elsewhere = self.root / "cwd"
        elsewhere.mkdir(exist_ok=True)
        run = Launch(self, self.moved / "BasicGame.cmd", elsewhere, self.title)
        window = run.find_window()
        self.assertTrue(window, "no window of the exported game\n" + run.output())
        self.assertTrue(wait_until(lambda: "[Info] Running project: BasicGame" in run.output(), 30), run.output())
        self.assertIn(f"[Info] data: {DATA_TEXT}", run.output())
        self.assertIn(PACKAGE_LINE, run.output())

        before = wait_until(lambda: player_box(screenshot(window)), 30)
        self.assertIsNotNone(before, "the player is not on screen\n" + run.output())
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Right"], timeout=20)
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        time.sleep(0.5)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        after = wait_until(lambda: (lambda box: box if box and box[0] > before[0] + 20 else None)(
            player_box(screenshot(window))), 15)
        self.assertIsNotNone(after, f"the player did not move right from {before}\n{run.output()}")
        self.assertEqual(after[1], before[1])

        xclose.request_close(window)
        try:
            self.assertEqual(run.process.wait(timeout=40), 0, run.output())
        except subprocess.TimeoutExpired:
            self.fail("the game did not end after its window was closed\n" + run.output())
        self.assertNotIn("[Error]", run.output())

    @unittest.expectedFailure
    def test_3_without_wines_mscoree_a_path_outside_ascii_fails(self):
        """With WINEDLLOVERRIDES=mscoree= (as scripts/test-windows.sh sets it), the .NET 8
        host under Debian 12's Wine 8 builds its assembly paths in the ANSI code page:
        on this path 'Could not load file or assembly ...System.Runtime.dll', and the
        script host never gets ready. From an ASCII path it runs either way."""
        run = Launch(self, self.moved / "BasicGame.cmd", self.root, self.title,
                     dll_overrides="mscoree,mshtml=")
        window = run.find_window()
        self.assertTrue(window, run.output())
        xclose.request_close(window)
        self.assertEqual(run.process.wait(timeout=40), 0, run.output())

if __name__ == "__main__":
    unittest.main()
