"""The mouse, the wheel, typed text and the window size, from xdotool through
the engine and the real script host to a game's Input and Window. Runs alone:
it moves the pointer and types into the focused window."""

import re
import subprocess
import time
import unittest

from harness import EngineTest, Run, wait_until
from test_orphans import REPO, TEST_GAMES, RealGame


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


class RealInput(EngineTest):
    def test_mouse_wheel_text_and_size_reach_the_game(self):
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.MouseGame")
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output("mouse ")
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "--window", window, "30", "40")
        run.wait_for_output("mouse 30 40 ")
        xdotool("click", "1")
        xdotool("click", "4")
        xdotool("click", "4")
        xdotool("type", "--delay", "20", "h\u00e9|")
        xdotool("windowsize", "--sync", window, "200", "150")
        run.wait_for_output("size 200x150")

        def frames():
            return [line for line in run.stdout().splitlines() if line.startswith("[Info] mouse ")]

        def typed():
            return "".join(re.search(r" text \[(.*)\]$", line).group(1) for line in frames())

        self.assertTrue(wait_until(lambda: typed() == "h\u00e9|", 20), typed())
        lines = frames()
        # The click, shorter than a frame: down and pressed in one frame, released in the next.
        pressed = [i for i, line in enumerate(lines) if " left DP " in line]
        self.assertEqual(len(pressed), 1, "\n".join(lines[-20:]))
        self.assertTrue(lines[pressed[0]].startswith("[Info] mouse 30 40 "), lines[pressed[0]])
        self.assertIn(" left R ", lines[pressed[0] + 1])
        self.assertEqual(sum(int(re.search(r" wheel (-?\d+) ", line).group(1)) for line in lines), 2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "")


if __name__ == "__main__":
    unittest.main()
