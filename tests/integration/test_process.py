"""The engine's process as it is started: closed standard streams, project
files that are not files or are huge, the usage text, and a path to
project.json in place of its folder."""

import os
import subprocess
import time
import unittest

from harness import ENGINE, EXIT_WAIT, EngineTest, Run, Workspace, wait_until

# The most of project.json the engine may read, and a bound on the engine's
# memory that holds only when it did not read a bigger file.
LIMIT = 64 << 20


def wait_with_usage(test, run, timeout=EXIT_WAIT):
    """Reaps the engine itself, for its own resource usage: (exit code, peak
    resident set in bytes, seconds from the start)."""
    pid = run.process.pid
    reaped = wait_until(lambda: (lambda r: r if r[0] == pid else None)(os.wait4(pid, os.WNOHANG)), timeout)
    if not reaped:
        run.kill()
        test.fail(f"the engine did not exit within {timeout} s\n{run.output()}")
    elapsed = time.monotonic() - run.started
    _, status, usage = reaped
    run.process.returncode = os.waitstatus_to_exitcode(status)
    return run.process.returncode, usage.ru_maxrss * 1024, elapsed


class ClosedStandardStreams(EngineTest):
    def test_each_stream_closed_at_start(self):
        # A closed descriptor would be taken by the display connection, and a
        # log line written to it would jam the X connection for good.
        cases = [
            # name, descriptor, main class and peer options (DieAfter makes an error line)
            ("stdin", 0, "Normal", {}),
            ("stdout", 1, "Normal", {}),
            ("stderr", 2, "DieAfter", {"PEER_FRAMES": "3", "PEER_EXIT_CODE": "4"}),
        ]
        for name, fd, main_class, peer_env in cases:
            with self.subTest(name):
                workspace = Workspace(self, main_class=main_class)
                run = Run(self, workspace, engine="/bin/sh", peer_env=peer_env,
                          args=["-c", f'exec "$0" "$@" {fd}>&-', ENGINE, str(workspace.game)])
                run.find_window()
                run.wait_for_frames(3)
                self.assertEqual(os.readlink(f"/proc/{run.process.pid}/fd/{fd}"), "/dev/null")
                if main_class == "DieAfter":
                    # The error line went to the null device; the engine still answers.
                    self.assertTrue(wait_until(lambda: run.peer_values("EXIT"), 10), run.output())
                    time.sleep(0.3)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                if fd != 1:
                    self.assertIn("[Info] Running project: ItGame", run.stdout().splitlines())
                if fd != 2:
                    expected = "[Error] Script host exited unexpectedly (exit code 4).\n" if peer_env else ""
                    self.assertEqual(run.stderr(), expected)


class ProjectFilesThatAreNotFiles(EngineTest):
    def test_refused_at_once_with_one_line(self):
        def fifo(path):
            os.mkfifo(path)

        def zero(path):
            path.symlink_to("/dev/zero")

        def sparse(path):
            with open(path, "wb") as file:
                file.truncate(65 << 20)

        cases = [
            ("a FIFO", fifo, " (not a regular file)"),
            ("a link to /dev/zero", zero, " (not a regular file)"),
            ("a sparse 65 MiB file", sparse, " (larger than 64 MiB)"),
            ("a folder", lambda path: path.mkdir(), ""),
        ]
        for name, make, reason in cases:
            with self.subTest(name):
                workspace = Workspace(self, project_json=False)
                project_file = workspace.game / "project.json"
                make(project_file)
                run = Run(self, workspace)
                code, peak, elapsed = wait_with_usage(self, run)
                self.assertEqual(code, 1, run.output())
                self.assert_error_lines(run, ["Could not open file: " + str(project_file) + reason])
                self.assertEqual(run.stdout(), "")
                self.assertLess(peak, LIMIT, "the engine held the file in memory")
                # The peak counts the test's own process, forked before the exec.
                print(f"\n  {name}: refused after {elapsed * 1000:.0f} ms,"
                      f" peak RSS at most {peak / 2**20:.1f} MiB", end="")


class CommandLine(EngineTest):
    def test_help_prints_the_usage_and_opens_nothing(self):
        workspace = Workspace(self, project_json=False)
        for argument in ("--help", "-h"):
            with self.subTest(argument):
                # No display and no project here: opening anything would fail.
                run = Run(self, workspace, args=[argument], env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
                self.assertEqual(run.wait_exit(), 0, run.output())
                self.assertEqual(run.stderr(), "")
                lines = run.stdout().splitlines()
                self.assertEqual(lines[0], "Usage: vantorel [project-folder]")
                for needle in ("samples/BasicGame", "project.json", "Vantorel.ScriptHost.dll", "DOTNET_ROOT",
                               "USERPROFILE", "SDL_VIDEODRIVER", "PATH"):
                    self.assertIn(needle, run.stdout())
                self.assertEqual(run.peer_records(), [])

    def test_arguments_that_only_look_like_options_or_name_the_file(self):
        cases = [
            # name, project folder below the root, the arguments, the working folder
            ("a folder named --x", "--x", lambda w: ["--x"], lambda w: w.root),
            ("a folder named -h2", "-h2", lambda w: ["-h2"], lambda w: w.root),
            ("--help after the folder", "game", lambda w: [str(w.game), "--help"], lambda w: w.root),
            ("the path of project.json", "my game", lambda w: [str(w.game / "project.json")], lambda w: w.root),
            # Two levels below the root, where the script host is then found.
            ("project.json alone", "deep/game", lambda w: ["project.json"], lambda w: w.game),
        ]
        for name, folder, args, cwd in cases:
            with self.subTest(name):
                workspace = Workspace(self, game_folder=folder)
                run = Run(self, workspace, args=args(workspace), cwd=cwd(workspace))
                run.find_window()
                run.wait_for_frames(2)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertEqual(run.stderr(), "")
                self.assertEqual(run.peer_values("CWD"), [str(workspace.game)])

    def test_a_missing_project_json_named_on_the_command_line(self):
        workspace = Workspace(self, project_json=False)
        run = Run(self, workspace, args=[str(workspace.game / "project.json")])
        self.assertEqual(run.wait_exit(), 1, run.output())
        # The file named, not a project.json below it.
        self.assert_error_lines(run, ["Could not open file: " + str(workspace.game / "project.json")])


if __name__ == "__main__":
    unittest.main()
