"""vantorel.exe under Wine with a slow, stuck or chatty game: one frame in
flight and a true clock, a stuck game told, repeats counted, last words shown,
key taps between frames, and Game.Quit through the negotiation."""

import re
import subprocess
import time
import unittest

from wine_harness import Run, WineTest, Workspace, wait_until


def delta_of(frame_line):
    return float(frame_line.split("|")[1])


class SlowGamesUnderWine(WineTest):
    def start(self, main_class, peer_env=None):
        run = Run(self, Workspace(self, main_class=main_class), peer_env=peer_env)
        run.find_window()
        return run

    def test_a_slow_update_gets_one_frame_at_a_time_and_a_true_clock(self):
        run = self.start("LateFrames", {"PEER_DELAY_MS": "250"})
        run.wait_for_frames(1)
        first_seen = time.monotonic()
        run.wait_for_frames(11)
        last_seen = time.monotonic()
        frames = run.frames()[:11]
        answers = [line for line in run.stdout_lines() if line.startswith("[Info] answer ")]
        self.assertLessEqual(len(run.frames()) - len(answers), 1, run.output())
        for frame in frames[1:]:
            self.assertGreaterEqual(delta_of(frame), 0.24, frames)
        total = sum(delta_of(frame) for frame in frames[1:])
        self.assertAlmostEqual(total, last_seen - first_seen, delta=0.4, msg=frames)
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_stuck_game_is_told_once_and_when_it_answers_again(self):
        run = self.start("Stuck", {"PEER_FRAMES": "3", "PEER_DELAY_MS": "2600"})
        if not wait_until(lambda: any(l.startswith("[Info] Game answered again after ") for l in run.stdout_lines()),
                          30):
            self.fail("never answered again\n" + run.output())
        out = run.stdout_lines()
        warning = "[Warn] Game has not finished its frame for 2 s (it may be stuck in Update)."
        self.assertEqual(out.count(warning), 1, run.output())
        self.assertLess(out.index("[Info] entering the loop"), out.index(warning), run.output())
        answered = [line for line in out if line.startswith("[Info] Game answered again after ")]
        seconds = float(re.fullmatch(r"\[Info\] Game answered again after (\d+\.\d) s\.", answered[0]).group(1))
        self.assertGreaterEqual(seconds, 2.5)
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_repeats_are_counted_and_last_words_shown(self):
        run = self.start("Repeat", {"PEER_REPEAT": "5", "PEER_FRAMES": "2"})
        if not wait_until(lambda: "[Info] something else" in run.stdout_lines(), 30):
            self.fail("no different line\n" + run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr_lines(), ["[Error] the same error", "[Error] (the last message repeated 9 times)"],
                         run.output())

        run = self.start("Bye")
        run.wait_for_frames(3)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertIn("[Info] Bye", run.stdout_lines(), run.output())
        self.assertIn("[Error] last words", run.stderr_lines(), run.output())

    def test_taps_shorter_than_a_frame_each_reach_a_frame(self):
        run = self.start("LateFrames", {"PEER_DELAY_MS": "150"})
        run.wait_for_frames(3)
        subprocess.run(["xdotool", "windowfocus", "--sync", run.window], check=True, timeout=20)
        first = len(run.frames())
        taps = 5
        for _ in range(taps):
            subprocess.run(["xdotool", "key", "--delay", "0", "a"], check=True, timeout=20)
            time.sleep(0.5)
        run.wait_for_frames(len(run.frames()) + 2)
        fields = [frame.rsplit("|", 1)[1] for frame in run.frames()[first:]]
        runs = sum(1 for i, field in enumerate(fields) if field == "65" and (i == 0 or fields[i - 1] != "65"))
        self.assertEqual(runs, taps, fields)
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_game_that_quits_ends_the_run(self):
        run = Run(self, Workspace(self, main_class="Quitter"), peer_env={"PEER_FRAMES": "4"})
        self.assertEqual(run.wait_exit(), 0, run.output())
        self.assertEqual(run.peer_values("ENV"), ["VANTOREL_PROTOCOL|2:quit,input,alpha,window,text,image,sound,keys,draw"])
        self.assertEqual(len(run.frames()), 4, run.received())
        self.assertEqual(run.received()[-1], "SHUTDOWN")
        self.assertEqual(run.stderr_lines(), [])


if __name__ == "__main__":
    unittest.main()
