"""BasicGame end to end: the real dotnet, the real script host and the built
sample, as a player runs it. Needs the C# side built (make build does it).
Runs under the display-wide lock of the key tests: it presses keys."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import (EngineTest, Run, process_gone, screenshot, unique_title, wait_until)

REPO = Path(__file__).resolve().parents[2]
SAMPLE = REPO / "samples" / "BasicGame"
SCRIPT_HOST = REPO / "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
PLAYER = (80, 200, 255)


class Workspace:
    """A copy of the built sample under a unique title, run from the repository
    root so the engine finds the real script host there."""

    def __init__(self, test):
        built = SAMPLE / "bin" / "Debug" / "net8.0" / "BasicGame.dll"
        if not built.exists() or not SCRIPT_HOST.exists():
            test.fail("BasicGame or the script host is not built; run make build first")
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-e2e-"))
        test.addCleanup(shutil.rmtree, self.root, True)
        self.title = unique_title("BasicGame")
        self.game = self.root / "BasicGame"
        shutil.copytree(SAMPLE / "bin", self.game / "bin")
        # The game loads its sound relative to the project folder.
        shutil.copytree(SAMPLE / "Sounds", self.game / "Sounds")
        text = (SAMPLE / "project.json").read_text()
        original_title = text.split('"title"', 1)[1].split('"')[1]
        (self.game / "project.json").write_text(text.replace(original_title, self.title, 1))
        self.peer_log = self.root / "unused.log"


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
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def children(pid):
    try:
        return [int(p) for p in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


class BasicGame(EngineTest):
    def start(self, env=None):
        workspace = Workspace(self)
        # The real dotnet from PATH, not a peer.
        run = Run(self, workspace, env={"DOTNET_ROOT": None, **(env or {})}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output("Running project: BasicGame")
        return run, window

    def test_window_size_title_moving_player_and_clean_close(self):
        run, window = self.start()

        # The client area has the project's 800 by 600 pixels.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True, check=True, timeout=10).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        self.assertEqual((values["WIDTH"], values["HEIGHT"]), ("800", "600"))
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                              check=True, timeout=10).stdout.strip()
        self.assertEqual(name, run.workspace.title)

        script_hosts = children(run.process.pid)
        self.assertEqual(len(script_hosts), 1, run.output())
        self.assertIn("Vantorel.ScriptHost.dll", Path(f"/proc/{script_hosts[0]}/cmdline").read_text())

        before = wait_until(lambda: player_box(screenshot(window)), 20)
        self.assertIsNotNone(before, "the player is not on screen\n" + run.output())
        self.assertEqual(before[2] - before[0] + 1, 40, before)  # the 40-pixel square

        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Right"], timeout=20)
        # Held until the player has moved: a press shorter than a stalled frame is never seen.
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        after = wait_until(lambda: (lambda box: box if box and box[0] > before[0] + 20 else None)(
            player_box(screenshot(window))), 10)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        self.assertIsNotNone(after, f"the player did not move right from {before}\n{run.output()}")
        self.assertEqual(after[1], before[1])  # Right moves along x only

        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertTrue(wait_until(lambda: process_gone(script_hosts[0]), 2.0),
                        "the script host outlived the engine")
        self.assertEqual(run.stderr(), "")
        # The game's Shutdown hook logs its last words after the close.
        self.assertRegex(run.stdout(), r"\[Info\] BasicGame finished with \d+ squares collected\.\n$")

    def test_collecting_a_square_plays_the_chime(self):
        """Needs an engine that offers sound. SDL's disk driver stands in for the sound card
        (the test machines have none): what the engine mixes lands in a file, silent until the
        first square is collected."""
        mixed = Path(tempfile.mkdtemp(prefix="vantorel-audio-")) / "mixed.raw"
        self.addCleanup(shutil.rmtree, mixed.parent, True)
        run, window = self.start({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(mixed)})
        self.assertIsNotNone(wait_until(lambda: player_box(screenshot(window)), 20), run.output())

        def mixed_bytes():
            try:
                return mixed.read_bytes()
            except OSError:
                return b""
        # Silence is one byte value over and over, whatever the sample format.
        self.assertLessEqual(len(set(mixed_bytes())), 1, "sound before any square was collected")

        # Steered by what the window shows, not by how long a key is held: a loaded machine
        # drops frames and the game caps each frame's step. Short pulses of Up (or Down, after
        # an overshoot) until the player is level with the first square at (600, 150), then
        # Right, which sweeps it across the square.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Up", "Down", "Right"], timeout=20)

        def settled_top():
            shots = []

            def same_twice():
                shots.append(player_box(screenshot(window)))
                return len(shots) > 1 and shots[-1] is not None and shots[-1] == shots[-2]
            self.assertTrue(wait_until(same_twice, 10), f"the player never stood still\n{run.output()}")
            return shots[-1][1]

        # The player's top must lie in (110, 170) to touch the square; a pulse moves it about 25.
        for _ in range(40):
            top = settled_top()
            if 120 <= top <= 160:
                break
            key = "Up" if top > 160 else "Down"
            subprocess.run(["xdotool", "keydown", key], check=True, timeout=20)
            time.sleep(0.08)
            subprocess.run(["xdotool", "keyup", key], check=True, timeout=20)
        else:
            self.fail(f"the player never came level with the square (top at {top})\n{run.output()}")
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        run.wait_for_output("Collected square 1.", 10)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        self.assertTrue(wait_until(lambda: len(set(mixed_bytes())) > 1, 5),
                        f"the chime never reached the audio output\n{run.output()}")

        output = run.output()
        for unwanted in ("Cannot load sound", "needs an engine that offers it", "[ScriptHost] SOUND|",
                         "[ScriptHost] PLAY|", "No audio device"):
            self.assertNotIn(unwanted, output)
        self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
