"""The draw lines through the engine, from the C++ peer: shapes, a turned
sprite, a clip, an additive blend, a transform and CLEAR, read back from a
screenshot; and a host that did not take draw up sees its lines as others."""

import subprocess
import unittest

import draw_scene
from harness import BACKGROUND, EngineTest, Run, Workspace, pixel, wait_for_shot

CORNER = ("1400", "40")


class Shapes(EngineTest):
    def start(self, answer, lines):
        workspace = Workspace(self, width=200, height=150)
        (workspace.game / "pattern.png").write_bytes(draw_scene.png(4, 4, draw_scene.PATTERN))
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": answer, "PEER_LINES": lines})
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        return run

    def test_every_kind_draws_its_pixels(self):
        run = self.start(draw_scene.ANSWER, draw_scene.LINES)
        (x, y), colour = draw_scene.PROBE
        shot = wait_for_shot(run.window, lambda s: pixel(s, x, y) == colour, 20, 0.1)
        self.assertIsNotNone(shot, run.output())
        self.assertEqual(draw_scene.wrong_pixels(shot, pixel), [])
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_without_draw_the_lines_are_other_lines(self):
        lines = "RECT|0|0|20|20|255|0|0\nCLEAR|0|0|40|255\nLINE|0|30|50|30|4|0|255|0|255"
        run = self.start("PROTOCOL|2|alpha,image", lines)
        shot = wait_for_shot(run.window, lambda s: pixel(s, 5, 5) == (255, 0, 0), 20, 0.1)
        self.assertIsNotNone(shot, run.output())
        self.assertEqual(pixel(shot, 100, 100), BACKGROUND)
        self.assertEqual(pixel(shot, 10, 30), BACKGROUND)
        run.wait_for_output("[ScriptHost] CLEAR|0|0|40|255")
        self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
