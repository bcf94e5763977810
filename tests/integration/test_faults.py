"""Peers that misbehave during the run: the engine keeps its window alive,
closes normally with exit code 0, and leaves no process behind."""

import signal
import unittest

from harness import EngineTest, Run, Workspace, process_gone, process_state, wait_until


class MisbehavingPeers(EngineTest):
    def run_peer(self, main_class, peer_env=None, frames=5):
        workspace = Workspace(self, main_class=main_class)
        run = Run(self, workspace, peer_env=peer_env)
        run.find_window()
        run.wait_for_frames(frames)
        return run

    def close_and_check(self, run):
        self.assertEqual(run.close_and_wait(), 0, run.output())
        pid = run.peer_pids()[0]
        self.assertTrue(wait_until(lambda: process_gone(pid), 5), f"peer {pid} is left behind")

    def test_late_end_frame_is_taken_in_the_next_frame(self):
        run = self.run_peer("LateFrames", {"PEER_DELAY_MS": "260", "PEER_RECTS": "0|0|10|10|200|10|10"}, frames=6)
        self.close_and_check(run)
        # Every late answer was read, in order, one frame later: nothing lost.
        answers = [line for line in run.stdout().splitlines() if line.startswith("[Info] answer ")]
        self.assertGreaterEqual(len(answers), 4, run.output())
        self.assertEqual(answers, ["[Info] answer %d" % n for n in range(1, len(answers) + 1)])
        self.assertEqual(run.stderr(), "")

    def test_a_peer_that_dies_mid_run(self):
        cases = [
            ("exit code 7", {"PEER_EXIT_CODE": "7"}, 7),
            ("exit code 0", {"PEER_EXIT_CODE": "0"}, 0),
            ("killed by SIGKILL", {"PEER_SIGNAL": str(int(signal.SIGKILL))}, 128 + signal.SIGKILL),
            ("killed by SIGSEGV", {"PEER_SIGNAL": str(int(signal.SIGSEGV))}, 128 + signal.SIGSEGV),
            ("its output held open by a process it left", {"PEER_EXIT_CODE": "5", "PEER_ORPHAN": "1"}, 5),
        ]
        for name, env, code in cases:
            with self.subTest(name):
                run = self.run_peer("DieAfter", dict(env, PEER_FRAMES="3"), frames=3)
                line = "[Error] Script host exited unexpectedly (exit code %d)." % code
                run.wait_for_output(line, stream="stderr")
                pid = run.peer_pids()[0]
                # Reaped while the engine still runs: no zombie.
                self.assertTrue(wait_until(lambda: process_gone(pid), 5),
                                f"peer state {process_state(pid)}")
                self.assertTrue(run.running(), "the engine keeps its window")
                frames = len(run.frames())
                self.close_and_check(run)
                self.assertEqual(run.stderr().splitlines(), [line], "logged once")
                self.assertEqual(len(run.frames()), frames, "no frame goes to a dead peer")

    def test_a_peer_that_floods_its_output(self):
        run = self.run_peer("Flood")
        self.close_and_check(run)

    def test_a_peer_that_stops_reading(self):
        run = self.run_peer("StopReading", frames=0)
        self.assertTrue(wait_until(lambda: "STOPPED" in run.peer_log_text(), 20), run.output())
        # The peer ends a frame every millisecond without reading: the engine's
        # writes soon find its input pipe full.
        wait_until(lambda: False, 1.5, 0.1)
        self.assertTrue(run.running())
        self.close_and_check(run)

    def test_garbage_and_binary_lines(self):
        run = self.run_peer("Garbage", {"PEER_RECTS": "1|1|5|5|255|255|255"})
        self.close_and_check(run)
        lines = run.stdout().splitlines()
        self.assertIn("[Info] [ScriptHost] garbage line", lines)
        self.assertIn("[Info] [ScriptHost] READY ", lines)
        self.assertIn("[Info] Running project: ItGame", lines)
        # Malformed RECT and LOG lines are dropped without a word.
        self.assertFalse([line for line in lines if "RECT|" in line or "NoSecondBar" in line])
        self.assertEqual(run.stderr(), "")


if __name__ == "__main__":
    unittest.main()
