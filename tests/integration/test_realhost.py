"""The real dotnet and script host with test games that quit, stall in an
Update, or log from a stuck hook: what the engine does and prints."""

import time
import unittest

from harness import EngineTest, Run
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


if __name__ == "__main__":
    unittest.main()
