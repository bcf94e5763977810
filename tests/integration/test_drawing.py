"""What the window shows: the background and the peer's rectangles, read back
from a screenshot of the window."""

import subprocess
import unittest

from harness import BACKGROUND, EngineTest, Run, Workspace, pixel, screenshot, wait_until

# Other tests' windows open in the middle of the screen; this one is moved to
# a corner of its own so nothing covers it in the screenshot.
CORNER = ("1640", "40")

RED, GREEN, BLUE, YELLOW, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255)

RECTS = [
    "10|20|50|40|255|0|0",        # red: columns 10..59, rows 20..59
    "40|30|50|40|0|255|0",        # green, drawn later, over part of the red
    "100.7|10|5.5|5|0|0|255",     # blue: right edge 106.2 truncates to 106, so columns 100..105
    "-0.5|100|10|10|255|255|0",   # yellow: -0.5 truncates to 0, 9.5 to 9: columns 0..8
    "3.2|140|0.5|5|255|255|255",  # left and right both 3: nothing
    "150|100|10|10|300|-1|256",   # channels keep their low 8 bits: 44, 255, 0
    "190|140|50|50|255|255|255",  # white, clipped at the right and bottom edges
    "120|60|-10|10|255|255|255",  # negative width: nothing
]

EXPECTED = [
    ((10, 20), RED), ((39, 59), RED), ((9, 20), BACKGROUND), ((10, 19), BACKGROUND),
    ((45, 35), GREEN), ((89, 69), GREEN), ((90, 69), BACKGROUND), ((45, 29), RED),
    ((100, 10), BLUE), ((105, 14), BLUE), ((106, 10), BACKGROUND), ((99, 10), BACKGROUND), ((100, 15), BACKGROUND),
    ((0, 100), YELLOW), ((8, 109), YELLOW), ((9, 100), BACKGROUND),
    ((3, 140), BACKGROUND),
    ((150, 100), (44, 255, 0)), ((159, 109), (44, 255, 0)),
    ((190, 140), WHITE), ((199, 149), WHITE),
    ((115, 65), BACKGROUND), ((180, 5), BACKGROUND), ((0, 0), BACKGROUND),
]


class Drawing(EngineTest):
    def start(self, rects, width=200, height=150):
        workspace = Workspace(self, width=width, height=height)
        run = Run(self, workspace, peer_env={"PEER_RECTS": ";".join(rects)})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        run.wait_for_frames(len(run.frames()) + 10)
        return run, window

    def settled_shot(self, window, probe, colour):
        """A screenshot taken once a probe pixel shows what the frame draws
        there (the first frames after a move may not be on screen yet)."""
        shot = wait_until(lambda: (lambda s: s if pixel(s, *probe) == colour else None)(screenshot(window)), 20, 0.1)
        self.assertTrue(shot, f"pixel {probe} never became {colour}")
        return shot

    def test_background_and_rectangles_in_order(self):
        run, window = self.start(RECTS)
        shot = self.settled_shot(window, (45, 35), GREEN)
        self.assertEqual(shot[:2], (200, 150), "the client area has the project's size")
        for (x, y), colour in EXPECTED:
            with self.subTest(x=x, y=y):
                self.assertEqual(pixel(shot, x, y), colour)
        self.assertEqual(run.close_and_wait(), 0)

    def test_clear_covers_the_client_area_after_a_resize(self):
        run, window = self.start(["0|0|10|10|255|0|0"])
        subprocess.run(["xdotool", "windowsize", "--sync", window, "260", "190"], check=True, timeout=20)
        run.wait_for_frames(len(run.frames()) + 10)
        shot = self.settled_shot(window, (250, 180), BACKGROUND)
        self.assertEqual(shot[:2], (260, 190))
        self.assertEqual(pixel(shot, 5, 5), RED)
        self.assertEqual(pixel(shot, 259, 189), BACKGROUND)
        self.assertEqual(run.close_and_wait(), 0)

    def test_a_peer_that_died_leaves_the_background(self):
        workspace = Workspace(self, main_class="DieAfter", width=200, height=150)
        run = Run(self, workspace, peer_env={"PEER_RECTS": "0|0|200|150|255|0|0", "PEER_FRAMES": "30"})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        run.wait_for_output("Script host exited unexpectedly", stream="stderr")
        shot = self.settled_shot(window, (100, 75), BACKGROUND)
        self.assertEqual(pixel(shot, 0, 0), BACKGROUND)
        self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main()
