"""vantorel.exe under Wine: the processes the script host starts end with the
engine, when the window is closed and when the engine is killed (the job that
holds them closes with the engine's last handle)."""

import time
import unittest
from pathlib import Path

from wine_harness import Run, WineTest, Workspace, wait_until, winpath

GONE_WITHIN = 5.0


def wine_processes(peer_log, role):
    """Linux ids of this run's Wine processes whose command line ends in role:
    Wine keeps a process's Windows environment in its Linux one, and the
    record file's path in it is unique to the run."""
    marker = ("PEER_LOG=" + winpath(peer_log)).encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").strip()
            environment = (entry / "environ").read_bytes().split(b"\0")
            state = next((line.split()[1] for line in (entry / "status").read_text().splitlines()
                          if line.startswith("State:")), "")
        except OSError:
            continue
        if command.endswith(role.encode()) and marker in environment and state != "Z":
            found.append(int(entry.name))
    return found


def running(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("State:"):
                return line.split()[1] != "Z"
    except OSError:
        return False
    return False


class Groups(WineTest):
    def test_the_script_hosts_own_processes_end_with_the_engine(self):
        def close(run):
            self.assertEqual(run.close_and_wait(), 0, run.output())

        def kill(run):
            # The engine's own Linux process: Wine runs vantorel.exe in it.
            self.assertIn(b"vantorel.exe", Path(f"/proc/{run.process.pid}/cmdline").read_bytes())
            run.process.kill()
            run.process.wait(timeout=20)

        for name, end in [("the window is closed", close), ("the engine is killed", kill)]:
            with self.subTest(name):
                workspace = Workspace(self, main_class="Spawner")
                run = Run(self, workspace)
                run.find_window()
                run.wait_for_frames(3)
                self.assertTrue(wait_until(lambda: run.peer_values("GRANDCHILD"), 20), run.output())
                host = wait_until(lambda: wine_processes(workspace.peer_log, "Spawner"), 20)
                sleeper = wait_until(lambda: wine_processes(workspace.peer_log, "Sleeper"), 20)
                self.assertEqual(len(host), 1, host)
                self.assertEqual(len(sleeper), 1, sleeper)
                end(run)
                ended = time.monotonic()
                for what, pid in [("script host", host[0]), ("script host's own process", sleeper[0])]:
                    gone = wait_until(lambda: not running(pid), GONE_WITHIN)
                    self.assertTrue(gone, f"the {what} ({pid}) still ran {time.monotonic() - ended:.1f} s "
                                          f"after the engine ended\n{run.output()}")


if __name__ == "__main__":
    unittest.main()
