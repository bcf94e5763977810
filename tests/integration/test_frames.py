"""The frame loop with a slow, stuck or chatty game: one frame in flight, the
game's clock kept true, the last complete frame on show, a stuck game told,
repeated lines counted, the game's last words shown, and Game.Quit."""

import re
import subprocess
import time
import unittest

from harness import EngineTest, Run, Workspace, pixel, process_gone, screenshot, wait_until

RED = (200, 10, 10)
CORNER = ("1640", "400")


def delta_of(frame_line):
    return float(frame_line.split("|")[1])


class SlowGames(EngineTest):
    def start(self, main_class, peer_env=None, **workspace_args):
        workspace = Workspace(self, main_class=main_class, **workspace_args)
        run = Run(self, workspace, peer_env=peer_env)
        run.find_window()
        return run

    def close_and_check(self, run):
        self.assertEqual(run.close_and_wait(), 0, run.output())
        pid = run.peer_pids()[0]
        self.assertTrue(wait_until(lambda: process_gone(pid), 5), f"peer {pid} is left behind")

    def test_a_slow_update_gets_one_frame_at_a_time_and_a_true_clock(self):
        # 250 ms is longer than the 200 ms a frame may take; 5 ms is a slow
        # game whose FRAMEs go out overlapped with the engine's present.
        for delay_ms in (250, 5):
            with self.subTest(delay_ms=delay_ms):
                self.check_one_frame_at_a_time(delay_ms)

    def check_one_frame_at_a_time(self, delay_ms):
        run = self.start("LateFrames", {"PEER_DELAY_MS": str(delay_ms), "PEER_RECTS": "0|0|40|40|200|10|10"})
        run.wait_for_frames(1)
        first_seen = time.monotonic()
        run.wait_for_frames(13)
        last_seen = time.monotonic()
        frames = run.frames()[:13]
        # Never a second FRAME before the previous one was answered: the game is
        # never behind, so every answer matches the frame just sent.
        answers = [line for line in run.stdout().splitlines() if line.startswith("[Info] answer ")]
        self.assertGreaterEqual(len(answers), 12, run.output())
        self.assertLessEqual(len(run.frames()) - len(answers), 1, run.output())
        # Each delta covers the whole frame, and together they add up to the
        # time that passed (seen here within the polling of the log).
        for frame in frames[1:]:
            self.assertGreaterEqual(delta_of(frame), (delay_ms - 5) / 1000, frames)
        total = sum(delta_of(frame) for frame in frames[1:])
        self.assertAlmostEqual(total, last_seen - first_seen, delta=0.25, msg=frames)
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        if not wait_until(lambda: pixel(screenshot(run.window), 20, 20) == RED, 20, 0.1):
            self.fail("the game's rectangle never showed\n" + run.output())
        self.close_and_check(run)

    def test_the_last_complete_frame_stays_on_show_while_the_next_is_late(self):
        run = self.start("LateFrames", {"PEER_DELAY_MS": "300", "PEER_RECTS": "0|0|40|40|200|10|10"})
        # A corner of its own (the drawing tests use the one above), so no other window covers it.
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        if not wait_until(lambda: pixel(screenshot(run.window), 20, 20) == RED, 20, 0.1):
            self.fail("the first frame never showed\n" + run.output())
        colours = []
        for _ in range(10):
            colours.append(pixel(screenshot(run.window), 20, 20))
            time.sleep(0.07)
        self.assertEqual(colours, [RED] * 10, "a late frame showed the background instead of the last frame")
        self.close_and_check(run)

    def test_a_close_is_honoured_while_a_frame_is_late(self):
        run = self.start("LateFrames", {"PEER_DELAY_MS": "60000"})
        run.wait_for_frames(1)
        time.sleep(0.5)
        asked = time.monotonic()
        self.close_and_check(run)
        self.assertLess(time.monotonic() - asked, 2.0, run.output())
        self.assertEqual(len(run.frames()), 1, "no second FRAME while the first is unanswered")

    def test_a_stuck_game_is_told_once_and_when_it_answers_again(self):
        run = self.start("Stuck", {"PEER_FRAMES": "3", "PEER_DELAY_MS": "2600"})
        run.wait_for_output("Game answered again after")
        run.wait_for_frames(len(run.frames()) + 3)
        out = run.stdout().splitlines()
        warning = "[Warn] Game has not finished its frame for 2 s (it may be stuck in Update)."
        self.assertEqual(out.count(warning), 1, run.output())
        # What the game said before it got stuck came first.
        self.assertLess(out.index("[Info] entering the loop"), out.index(warning), run.output())
        answered = [line for line in out if line.startswith("[Info] Game answered again after ")]
        self.assertEqual(len(answered), 1, run.output())
        seconds = float(re.fullmatch(r"\[Info\] Game answered again after (\d+\.\d) s\.", answered[0]).group(1))
        self.assertGreaterEqual(seconds, 2.5)
        self.assertLess(seconds, 4.0)
        self.assertGreater(out.index(answered[0]), out.index(warning))
        self.close_and_check(run)

    def test_a_line_repeated_every_frame_is_counted(self):
        run = self.start("Repeat", {"PEER_REPEAT": "50"})
        run.wait_for_frames(1)
        time.sleep(2.5)
        self.close_and_check(run)
        errors = run.stderr().splitlines()
        self.assertEqual(errors[0], "[Error] the same error", run.output())
        counts = [re.fullmatch(r"\[Error\] \(the last message repeated (\d+) times?\)", line) for line in errors[1:]]
        self.assertTrue(all(counts), run.output())
        # About one count a second; nothing is lost but the copies.
        self.assertGreaterEqual(len(counts), 2, run.output())
        self.assertLessEqual(len(counts), 5, run.output())
        frames = len(run.frames())
        told = 1 + sum(int(match.group(1)) for match in counts)
        self.assertGreaterEqual(told, 50 * (frames - 1), run.output())
        self.assertLessEqual(told, 50 * frames, run.output())

    def test_a_different_line_ends_the_run_of_repeats(self):
        run = self.start("Repeat", {"PEER_REPEAT": "5", "PEER_FRAMES": "2"})
        run.wait_for_output("[Info] something else")
        self.close_and_check(run)
        self.assertEqual(run.stderr().splitlines(),
                         ["[Error] the same error", "[Error] (the last message repeated 9 times)"], run.output())

    def test_the_games_last_words_are_shown(self):
        run = self.start("Bye", {"PEER_DELAY_MS": "100"})
        run.wait_for_frames(3)
        self.close_and_check(run)
        self.assertIn("[Info] Bye", run.stdout().splitlines(), run.output())
        self.assertIn("[Error] last words", run.stderr().splitlines(), run.output())


class Quitting(EngineTest):
    def test_a_game_that_quits_ends_the_run_after_its_frame(self):
        workspace = Workspace(self, main_class="Quitter")
        run = Run(self, workspace, peer_env={"PEER_FRAMES": "4"})
        self.assertEqual(run.wait_exit(), 0, run.output())
        self.assertEqual(run.peer_values("ENV"), ["VANTOREL_PROTOCOL|2:quit,input,alpha,window,text,image,sound,keys,draw"], run.peer_log_text())
        received = run.received()
        self.assertEqual(len(run.frames()), 4, received)
        self.assertEqual(received[-1], "SHUTDOWN", received)
        self.assertEqual(run.stderr(), "")
        self.assertNotIn("QUIT", run.stdout())

    def test_quit_without_the_negotiation_is_another_line(self):
        cases = [
            ("never negotiated", {"PEER_PROTOCOL_LINE": "", "PEER_FORCE_QUIT": "1"}),
            ("another level", {"PEER_PROTOCOL_LINE": "PROTOCOL|3|quit", "PEER_FORCE_QUIT": "1"}),
            ("quit not taken up", {"PEER_PROTOCOL_LINE": "PROTOCOL|2|", "PEER_FORCE_QUIT": "1"}),
        ]
        for name, env in cases:
            with self.subTest(name):
                workspace = Workspace(self, main_class="Quitter")
                run = Run(self, workspace, peer_env=dict(env, PEER_FRAMES="2"))
                run.find_window()
                run.wait_for_output("[Info] [ScriptHost] QUIT")
                run.wait_for_frames(5)
                self.assertTrue(run.running(), run.output())
                self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
