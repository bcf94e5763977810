"""The game's own processes end with the game: a process the script host
started and left running is ended when the window is closed, whether or not it
ignores SIGTERM, and so is one left behind by a script host that died during
the run. (An engine killed by SIGKILL takes only the script host with it; see
test_orphans.)"""

import os
import signal
import time
import unittest

from harness import EngineTest, Run, Workspace, become_subreaper, not_running, process_state, wait_until

GONE_WITHIN = 1.0


def setUpModule():
    become_subreaper()


class Groups(EngineTest):
    def test_the_script_hosts_own_processes_end_when_the_window_closes(self):
        def grandchild(run):
            return int(wait_until(lambda: run.peer_values("GRANDCHILD"), 10.0)[0])

        def orphan(run):
            # The peer's own PID first, then the process it left.
            run.wait_for_output("Script host exited unexpectedly (exit code 5).", stream="stderr")
            return int(wait_until(lambda: run.peer_values("PID")[1:], 10.0)[0])

        cases = [
            ("a process that ends on SIGTERM", "Spawner", {}, grandchild),
            ("a process that ignores SIGTERM", "Spawner", {"PEER_IGNORE_TERM": "1"}, grandchild),
            ("a process left by a script host that died", "DieAfter",
             {"PEER_FRAMES": "3", "PEER_ORPHAN": "1", "PEER_EXIT_CODE": "5"}, orphan),
        ]
        for name, main_class, peer_env, left in cases:
            with self.subTest(name):
                run = Run(self, Workspace(self, main_class=main_class), peer_env=peer_env)
                run.find_window()
                run.wait_for_frames(3)
                pid = left(run)
                self.addCleanup(self.kill_if_running, pid)
                self.assertFalse(not_running(pid), "the process runs while the game does")
                code = run.close_and_wait()
                exited = time.monotonic()
                self.assertEqual(code, 0, run.output())
                gone = wait_until(lambda: not_running(pid), GONE_WITHIN, 0.01)
                self.assertTrue(gone, f"process {pid} still ran {time.monotonic() - exited:.2f} s after the "
                                      f"engine exited\n{run.output()}")
                self.assertEqual(run.peer_values("EXIT")[-1:], ["0" if main_class == "Spawner" else "5"])

    @staticmethod
    def kill_if_running(pid):
        if not not_running(pid):
            os.kill(pid, signal.SIGKILL)
            wait_until(lambda: not_running(pid), 5.0)


if __name__ == "__main__":
    unittest.main()
