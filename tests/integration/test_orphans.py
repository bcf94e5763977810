"""No script host outlives the engine: an engine killed by SIGKILL, which
cannot end its child itself, at any point of a run; and a window closed while
the script host is stuck in a game hook. For protocol peers and for the real
dotnet with the real script host (needs the C# side built)."""

import os
import shutil
import signal
import tempfile
import time
import unittest
from pathlib import Path

from harness import EngineTest, Run, Workspace, become_subreaper, not_running, process_state, unique_title, wait_until

REPO = Path(__file__).resolve().parents[2]
SCRIPT_HOST = REPO / "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
BASIC_GAME = REPO / "samples/BasicGame/bin/Debug/net8.0"
TEST_GAMES = REPO / "engine/csharp/Vantorel.TestGames/bin/Debug/net8.0"

# The bounds the engine promises.
GONE_WITHIN = 1.0
CLOSE_WITHIN = 1.0



def setUpModule():
    become_subreaper()


def children(pid):
    try:
        return [int(p) for p in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


class RealGame:
    """A project folder holding a built C# game, run from the repository root so
    the engine finds the real script host there, with the real dotnet from PATH."""

    def __init__(self, test, built, assembly, main_class):
        if not (built / assembly).exists() or not SCRIPT_HOST.exists():
            test.fail("the C# side is not built; run make build first")
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-orphan-"))
        test.addCleanup(shutil.rmtree, self.root, True)
        self.title = unique_title(main_class.split(".")[-1])
        self.game = self.root / "game"
        shutil.copytree(built, self.game / "bin")
        (self.game / "project.json").write_text(
            '{ "name": "Orphans", "title": "%s", "width": 160, "height": 120,\n'
            '  "mainClass": "%s", "mainAssembly": "bin/%s" }\n' % (self.title, main_class, assembly))
        self.peer_log = self.root / "unused.log"


class Orphans(EngineTest):
    def peer_run(self, main_class, peer_env=None):
        return Run(self, Workspace(self, main_class=main_class), peer_env=peer_env)

    def real_run(self, built, assembly, main_class):
        return Run(self, RealGame(self, built, assembly, main_class), env={"DOTNET_ROOT": None}, cwd=REPO)

    def script_host_of(self, run):
        host = wait_until(lambda: children(run.process.pid), 20.0, 0.005)
        if not host:
            self.fail(f"the engine started no script host\n{run.output()}")
        self.assertEqual(len(host), 1, host)
        return host[0]

    def kill_and_expect_no_host(self, run, host):
        self.assertTrue(run.running(), run.output())
        os.kill(run.process.pid, signal.SIGKILL)
        run.process.wait(timeout=10)
        killed = time.monotonic()
        gone = wait_until(lambda: not_running(host), GONE_WITHIN, 0.01)
        elapsed = time.monotonic() - killed
        if not gone:
            os.kill(host, signal.SIGKILL)
            not_running(host)
        self.assertTrue(gone, f"script host {host} still ran {elapsed:.2f} s after the engine was killed")

    def test_sigkill_leaves_no_script_host(self):
        def handshake(run):
            # Killed as soon as the child exists, long before READY.
            return self.script_host_of(run)

        def peer_frames(run):
            host = self.script_host_of(run)
            run.wait_for_output("Running project:")
            if not wait_until(lambda: run.peer_values("STUBBORN"), 10.0):
                self.fail(f"the peer never got to its frames\n{run.output()}")
            time.sleep(0.3)
            return host

        def real_frames(run):
            host = self.script_host_of(run)
            run.find_window()
            run.wait_for_output("Running project:")
            time.sleep(0.5)
            return host

        basic = (BASIC_GAME, "BasicGame.dll", "BasicGame.MainGame")
        cases = [
            # A peer that delays READY, then never reads, ignores SHUTDOWN and signals.
            ("stubborn peer, handshake", lambda: self.peer_run("Stubborn", {"PEER_DELAY_MS": "3000"}), handshake),
            ("stubborn peer, frames", lambda: self.peer_run("Stubborn"), peer_frames),
            ("real host, handshake", lambda: self.real_run(*basic), handshake),
            ("real host, frames", lambda: self.real_run(*basic), real_frames),
        ]
        for name, start, reach in cases:
            with self.subTest(name):
                run = start()
                host = reach(run)
                self.kill_and_expect_no_host(run, host)

    def test_close_while_the_script_host_is_stuck_in_a_hook(self):
        def stuck_peer():
            # Answers its first frame only after a minute, and reads no SHUTDOWN before.
            run = self.peer_run("LateFrames", {"PEER_DELAY_MS": "60000"})
            run.find_window()
            if not wait_until(lambda: run.frames(), 20.0):
                self.fail(f"no frame reached the peer\n{run.output()}")
            return run

        def stuck_game():
            run = self.real_run(TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.StuckGame")
            run.find_window()
            # The game's last logged frame; the next Update never returns.
            run.wait_for_output("frame 5")
            return run

        def close_window(run):
            run.request_close()

        def terminate(run):
            os.kill(run.process.pid, signal.SIGTERM)

        for name, start in [("peer", stuck_peer), ("C# game", stuck_game)]:
            for how, close in [("window closed", close_window), ("SIGTERM", terminate)]:
                with self.subTest(name, close=how):
                    run = start()
                    host = self.script_host_of(run)
                    time.sleep(0.3)  # well inside the stuck hook
                    asked = time.monotonic()
                    close(run)
                    code = run.wait_exit()
                    elapsed = time.monotonic() - asked
                    print(f"\n{name}, {how}: closing took {elapsed:.2f} s")
                    self.assertEqual(code, 0, run.output())
                    self.assertLess(elapsed, CLOSE_WITHIN, f"closing took {elapsed:.2f} s\n{run.output()}")
                    self.assertTrue(not_running(host), f"script host {host} outlived the engine")


if __name__ == "__main__":
    unittest.main()
