"""The real dotnet and script host with test games that quit, stall in an
Update, or log from a stuck hook: what the engine does and prints."""

import time
import unittest

import draw_scene
from harness import EngineTest, Run, pixel, wait_for_shot
from test_orphans import REPO, TEST_GAMES, RealGame

ASSEMBLY = "Vantorel.TestGames.dll"


class RealHost(EngineTest):
    def start(self, main_class):
        game = RealGame(self, TEST_GAMES, ASSEMBLY, "Vantorel.TestGames." + main_class)
        return game, Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)

    def test_game_quit_closes_as_a_window_close_does(self):
        for main_class in ("QuitGame", "QuitInStartGame", "QuitFromThreadGame"):
            with self.subTest(main_class):
                _, run = self.start(main_class)
                self.assertEqual(run.wait_exit(), 0, run.output())
                lines = run.stdout().splitlines()
                self.assertEqual(lines[-1], "[Info] shutdown ran", run.output())
                self.assertNotIn("QUIT", run.stdout())
                self.assertNotIn("not supported", run.stdout())
                self.assertEqual(run.stderr(), "")

    def test_a_stalled_update_shows_its_line_and_is_told(self):
        game, run = self.start("StallGame")
        run.find_window()
        # The line logged before the loop arrives while the loop runs.
        run.wait_for_output("[Info] about to stall")
        warning = "[Warn] Game has not finished its frame for 2 s (it may be stuck in Update)."
        run.wait_for_output(warning)
        self.assertNotIn("released", run.stdout())
        (game.game / "release").write_text("")
        run.wait_for_output("[Info] quick 4")
        lines = run.stdout().splitlines()
        self.assertEqual(lines.count(warning), 1, run.output())
        answered = [line for line in lines if line.startswith("[Info] Game answered again after ")]
        self.assertEqual(len(answered), 1, run.output())
        self.assertLess(lines.index("[Info] about to stall"), lines.index(warning))
        # The frame's own last line comes before its end, and so before the engine's word on it.
        self.assertLess(lines.index(warning), lines.index("[Info] released"))
        self.assertLess(lines.index("[Info] released"), lines.index(answered[0]))
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "")

    def test_shapes_from_a_real_game(self):
        game = RealGame(self, TEST_GAMES, ASSEMBLY, "Vantorel.TestGames.ShapesGame")
        (game.game / "pattern.png").write_bytes(draw_scene.png(4, 4, draw_scene.PATTERN))
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        shot = wait_for_shot(window, lambda s: pixel(s, 157, 117) == (255, 0, 255), 20, 0.1)
        self.assertIsNotNone(shot, run.output())
        dark, pattern = (0, 0, 40), draw_scene.PATTERN
        expected = [
            ((5, 5), dark), ((10, 20), (255, 0, 0)), ((59, 20), (255, 0, 0)), ((60, 20), dark), ((30, 21), dark),
            ((60, 60), (0, 255, 0)), ((60, 49), (0, 255, 0)), ((60, 47), dark), ((71, 60), (0, 255, 0)),
            ((72, 60), dark), ((112, 7), (255, 255, 0)), ((148, 43), dark),
            ((10, 80), (255, 255, 255)), ((29, 99), (255, 255, 255)), ((30, 85), dark), ((15, 79), dark),
            ((50, 90), (100, 0, 40)),
            ((118, 78), pattern[3][0][:3]), ((142, 102), pattern[0][3][:3]), ((142, 78), pattern[0][0][:3]),
            ((113, 90), dark), ((147, 90), dark),
        ]
        wrong = [f"{xy}: {pixel(shot, *xy)} != {c}" for xy, c in expected if pixel(shot, *xy) != c]
        self.assertEqual(wrong, [], run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_the_draw_game_runs_through_its_camera(self):
        game = RealGame(self, TEST_GAMES, ASSEMBLY, "Vantorel.TestGames.DrawGame")
        (game.game / "sheet.png").write_bytes(draw_scene.png(4, 4, draw_scene.PATTERN))
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        # The rectangle after the camera, in window pixels.
        shot = wait_for_shot(window, lambda s: pixel(s, 0, 0) == (255, 0, 0), 20, 0.1)
        self.assertIsNotNone(shot, run.output())
        self.assertNotIn("not supported", run.stdout())
        self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
