"""vantorel.exe under Wine: every start-up failure gives exit code 1 and its
one error line; a start without STARTED still runs."""

import unittest

from wine_harness import SCRIPT_HOST_FILE, SCRIPT_HOST_FOLDER, Run, WineTest, Workspace, winpath


class StartupFailures(WineTest):
    def expect_failure(self, workspace, expected_error, **options):
        run = Run(self, workspace, **options)
        self.assertEqual(run.wait_exit(), 1, run.output())
        self.assert_error_lines(run, [expected_error])
        return run

    def test_files_that_are_missing_or_wrong(self):
        cases = [
            ("no project.json", dict(project_json=False),
             lambda w: "Could not open file: " + winpath(w.game / "project.json")),
            ("no mainClass", dict(project_json='{ "name": "x", "mainAssembly": "Game.dll" }'),
             lambda w: "project.json must define mainClass."),
            ("no script host", dict(with_script_host=False),
             # The fixed part of the location keeps its forward slashes, as written in the engine.
             lambda w: "Script host was not found: " + winpath(w.root) + "\\" + SCRIPT_HOST_FOLDER.as_posix() +
             "\\" + SCRIPT_HOST_FILE),
            ("no game assembly", dict(with_assembly=False),
             lambda w: "Game assembly was not found: " + winpath(w.assembly)),
        ]
        for name, options, error in cases:
            with self.subTest(name):
                workspace = Workspace(self, **options)
                run = self.expect_failure(workspace, error(workspace))
                self.assertEqual(run.stdout_lines(), [])
                self.assertEqual(run.peer_records(), [], "no peer was started")

    def test_no_window(self):
        # A display Wine cannot open: the window cannot be made.
        workspace = Workspace(self)
        run = self.expect_failure(workspace, "Failed to create Win32 window.", env={"DISPLAY": ":31999"})
        self.assertEqual(run.peer_records(), [])

    def test_the_script_host_process_does_not_start_or_does_not_become_ready(self):
        cases = [
            ("no dotnet anywhere", dict(),
             dict(dotnet_root="/nonexistent-vantorel", env={"WINEPATH": None}),  # Wine's own PATH has no dotnet
             "Could not start .NET script host. Make sure dotnet is available on PATH."),
            ("the peer exits before READY", dict(main_class="DieAtStart"), dict(peer_env={"PEER_EXIT_CODE": "3"}),
             "Script host did not become ready."),
            ("the peer never sends READY", dict(main_class="NeverReady"), dict(),
             "Script host did not become ready."),
        ]
        for name, workspace_options, run_options, error in cases:
            with self.subTest(name):
                workspace = Workspace(self, **workspace_options)
                run = self.expect_failure(workspace, error, **run_options)
                if workspace_options.get("main_class") == "NeverReady":
                    # SHUTDOWN was sent, the 300 ms passed, then the peer was ended.
                    self.assertEqual(run.received(), ["SHUTDOWN"])
                    self.assertEqual(run.peer_values("EXIT"), [])

    def test_no_started_still_runs_the_frames(self):
        workspace = Workspace(self, main_class="NoStarted")
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(3, timeout=60)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.received()[0], "START")
        self.assertEqual(run.received()[-1], "SHUTDOWN")


if __name__ == "__main__":
    unittest.main()
