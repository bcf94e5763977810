"""vantorel.exe under Wine with a peer that takes up draw: the scene of every
draw line kind (shapes, a turned sprite, a clip, an additive blend, a
transform, CLEAR) drawn into the DIB back buffer shows the same pixels as
under SDL."""

import subprocess
import unittest

from wine_harness import Run, WineTest, Workspace, pixel, wait_for_shot

import draw_scene  # noqa: E402  (beside the Linux harness, on the path wine_harness sets)

CORNER = ("1400", "40")


class DrawUnderWine(WineTest):
    def test_every_kind_draws_its_pixels(self):
        workspace = Workspace(self, width=200, height=150)
        (workspace.game / "pattern.png").write_bytes(draw_scene.png(4, 4, draw_scene.PATTERN))
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": draw_scene.ANSWER, "PEER_LINES": draw_scene.LINES})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        (x, y), colour = draw_scene.PROBE
        shot = wait_for_shot(window, lambda s: pixel(s, x, y) == colour, 20)
        self.assertIsNotNone(shot, run.output())
        self.assertEqual(draw_scene.wrong_pixels(shot, pixel), [])
        run.wait_for_frames(len(run.frames()) + 3)
        self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
