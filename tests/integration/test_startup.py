"""Start-up: every failure gives exit code 1 and its one error line; the slow
and odd handshakes that still start."""

import os
import signal
import time
import unittest

from harness import EngineTest, Run, Workspace, process_gone, wait_until

READY_LIMIT = 5.0


class StartupFailures(EngineTest):
    def expect_failure(self, workspace, expected_error, env=None, args=None, cwd=None):
        run = Run(self, workspace, env=env, args=args, cwd=cwd)
        self.assertEqual(run.wait_exit(), 1, run.output())
        self.assert_error_lines(run, [expected_error])
        return run

    def test_files_that_are_missing(self):
        cases = [
            # name, workspace options, the error line (given the workspace)
            ("no project.json", dict(project_json=False),
             lambda w: "Could not open file: " + str(w.game / "project.json")),
            ("no mainClass", dict(project_json='{ "name": "x", "mainAssembly": "Game.dll" }'),
             lambda w: "project.json must define mainClass."),
            ("no script host", dict(with_script_host=False),
             lambda w: "Script host was not found: " + str(w.script_host)),
            ("no game assembly", dict(with_assembly=False),
             lambda w: "Game assembly was not found: " + str(w.assembly)),
            ("neither: only the script host is reported", dict(with_script_host=False, with_assembly=False),
             lambda w: "Script host was not found: " + str(w.script_host)),
        ]
        for name, options, error in cases:
            with self.subTest(name):
                workspace = Workspace(self, **options)
                run = self.expect_failure(workspace, error(workspace))
                self.assertEqual(run.stdout(), "")
                self.assertEqual(run.peer_records(), [], "no peer was started")

    def test_a_project_that_cannot_load_opens_no_window(self):
        # Without a display a window could not be made: the one line is still
        # the project's, so no window was attempted.
        workspace = Workspace(self, project_json=False)
        self.expect_failure(workspace, "Could not open file: " + str(workspace.game / "project.json"),
                            env={"DISPLAY": ":31999", "WAYLAND_DISPLAY": None,
                                 "XDG_RUNTIME_DIR": str(workspace.root)})

    def test_windows_that_cannot_be_made(self):
        cases = [
            # Without XDG_RUNTIME_DIR too: only X11 is tried, so libwayland adds no line of its own.
            ("a dead X display", {}, lambda w: {"DISPLAY": ":31999", "WAYLAND_DISPLAY": None,
                                                "XDG_RUNTIME_DIR": None}),
            ("a size beyond what the window system takes", {"width": 100000, "height": 100000}, lambda w: {}),
        ]
        for name, options, env in cases:
            with self.subTest(name):
                workspace = Workspace(self, **options)
                run = Run(self, workspace, env=env(workspace))
                self.assertEqual(run.wait_exit(), 1)
                lines = run.stderr().splitlines()
                self.assertEqual(len(lines), 1, run.output())
                self.assertTrue(lines[0].startswith("[Error] Failed to create window: "), lines)
                self.assertGreater(len(lines[0]), len("[Error] Failed to create window: "), "SDL's reason follows")
                self.assertEqual(run.peer_records(), [])

    def test_no_display_at_all_says_what_to_do(self):
        workspace = Workspace(self)
        run = self.expect_failure(
            workspace, "No display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run under xvfb-run.",
            env={"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None, "XDG_RUNTIME_DIR": None})
        self.assertEqual(run.stdout(), "")
        self.assertEqual(run.peer_records(), [])

    def test_no_dotnet_anywhere(self):
        workspace = Workspace(self)
        empty = workspace.root / "empty"
        empty.mkdir()
        run = self.expect_failure(
            workspace, "Could not start .NET script host. Make sure dotnet is available on PATH.",
            env={"DOTNET_ROOT": str(empty), "USERPROFILE": str(empty), "PATH": str(empty)})
        self.assertEqual(run.stdout(), "")

    def test_a_peer_that_never_says_ready_is_shut_down_and_ended(self):
        workspace = Workspace(self, main_class="NeverReady")
        run = self.expect_failure(workspace, "Script host did not become ready.")
        self.assertEqual(run.received(), ["SHUTDOWN"])
        self.assertEqual(run.peer_values("EXIT"), [], "it ignores SHUTDOWN, so it was ended")
        pid = run.peer_pids()[0]
        self.assertTrue(wait_until(lambda: process_gone(pid), 5))

    def test_a_peer_that_exits_before_ready_fails_at_once_after_its_output(self):
        workspace = Workspace(self, main_class="DieAtStart")
        run = self.expect_failure(workspace, "Script host did not become ready.", env={"PEER_EXIT_CODE": "3"})
        self.assertEqual(run.stdout().splitlines(), [
            "[Info] [ScriptHost] peer says hello on stderr",
            "[Info] [ScriptHost] peer could not load the game",
        ])
        # Its output ended: the READY wait must not run out its limit.
        self.assertLess(time.monotonic() - run.started, READY_LIMIT - 1.0)


class SlowHandshakes(EngineTest):
    def test_ready_late_but_within_the_limit(self):
        workspace = Workspace(self, main_class="ReadyAfter")
        run = Run(self, workspace, peer_env={"PEER_DELAY_MS": "1500"})
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertIn("[Info] C# script host started.", run.stdout().splitlines())

    def test_ready_read_only_in_the_last_read_after_the_limit(self):
        # The engine is stopped while it waits; READY arrives meanwhile, and it
        # resumes after the limit has passed, so only the read after the
        # limit can see READY.
        workspace = Workspace(self, main_class="ReadyAfter")
        run = Run(self, workspace, peer_env={"PEER_DELAY_MS": "1000"})
        self.assertTrue(wait_until(lambda: run.peer_pids(), 20), run.output())
        os.kill(run.process.pid, signal.SIGSTOP)
        try:
            wait_until(lambda: False, READY_LIMIT + 1.0, 0.1)
        finally:
            os.kill(run.process.pid, signal.SIGCONT)
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertIn("[Info] C# script host started.", run.stdout().splitlines())

    def test_no_started_still_runs_frames(self):
        workspace = Workspace(self, main_class="NoStarted")
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(5, timeout=20)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.received()[0], "START")
        self.assertEqual(run.stdout().splitlines()[-1], "[Info] Running project: ItGame")
        self.assertEqual(run.stderr(), "")


if __name__ == "__main__":
    unittest.main()
