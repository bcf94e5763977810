"""A whole run against a well-behaved peer: start-up, frames, close."""

import os
import re
import shutil
import signal
import subprocess
import unittest
from pathlib import Path

from harness import (EngineTest, Run, Workspace, PEER_ROOT, SCRIPT_HOST_FILE, process_gone, unique_title,
                     wait_until)

# The delta as %g writes it: at most six significant digits, maybe an exponent.
DELTA = r"(0|[1-9]\d*(\.\d+)?|0\.\d+|\d(\.\d+)?e[-+]\d\d)"
FRAME_LINE = re.compile(r"FRAME\|" + DELTA + r"\|(\d+(,\d+)*)?")


class HandshakeAndFrames(EngineTest):
    def test_the_peer_gets_its_arguments_folder_and_the_conversation_in_order(self):
        workspace = Workspace(self)
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(20)
        self.assertEqual(run.close_and_wait(), 0, run.output())

        self.assertEqual(run.peer_values("ARG"), [
            "0|" + str(Path(PEER_ROOT) / "dotnet"),
            "1|" + str(workspace.script_host),
            "2|" + str(workspace.assembly),
            "3|Normal",
        ])
        self.assertEqual(run.peer_values("CWD"), [str(workspace.game)])
        self.assertEqual(run.peer_values("FDS"), [""], "only its three standard streams")

        received = run.received()
        self.assertEqual(received[0], "START")
        self.assertEqual(received[-1], "SHUTDOWN")
        middle = received[1:-1]
        self.assertGreaterEqual(len(middle), 20)
        for line in middle:
            self.assertRegex(line, FRAME_LINE)
            self.assertTrue(line.endswith("|"), "no key is down: the key field is empty")
        self.assertEqual(run.peer_values("EXIT"), ["0"])

    def test_log_lines_of_a_normal_run(self):
        workspace = Workspace(self)
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(3)
        self.assertEqual(run.close_and_wait(), 0)
        # The peer's stderr comes through the same pipe as its stdout.
        self.assertEqual(run.stdout().splitlines(), [
            "[Info] [ScriptHost] peer says hello on stderr",
            "[Info] C# script host started.",
            "[Info] Running project: ItGame",
        ])
        self.assertEqual(run.stderr(), "")

    def test_closing_the_window_ends_the_peer_and_reaps_it(self):
        workspace = Workspace(self)
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(3)
        pid = run.peer_pids()[0]
        self.assertFalse(process_gone(pid), "the peer runs while the window is open")
        frames_before_close = len(run.frames())
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(run.received()[-1], "SHUTDOWN")
        self.assertGreaterEqual(len(run.frames()), frames_before_close)
        self.assertTrue(wait_until(lambda: process_gone(pid), 5), "the peer is still there")

    def test_signals_close_like_the_window(self):
        # Ctrl+C goes to the terminal's whole process group: only the engine
        # may get it, so the peer is still shut down in order.
        cases = [
            ("SIGTERM to the engine", lambda run: run.process.terminate()),
            ("Ctrl+C to the engine's process group", lambda run: os.killpg(run.process.pid, signal.SIGINT)),
        ]
        for name, send in cases:
            with self.subTest(name):
                workspace = Workspace(self)
                run = Run(self, workspace, new_session=True)
                run.find_window()
                run.wait_for_frames(3)
                send(run)
                self.assertEqual(run.wait_exit(), 0, run.output())
                self.assertEqual(run.received()[-1], "SHUTDOWN")
                self.assertEqual(run.peer_values("EXIT"), ["0"])
                self.assertEqual(run.stderr(), "")


class ProjectValues(EngineTest):
    def test_main_class_passes_as_one_argument_unquoted(self):
        odd = "Odd Name $HOME *;&| 'x' \\n"
        workspace = Workspace(self, main_class=odd)  # taken byte for byte: no JSON escapes
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(1)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.peer_values("ARG")[3], "3|" + odd)

    def test_utf8_title(self):
        unique = unique_title("utf8")
        title = "Spiel \u00fcber \u2013 " + unique
        workspace = Workspace(self, title=title)
        run = Run(self, workspace)
        window = run.find_window(pattern=unique + "$")
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, timeout=20).stdout
        self.assertEqual(name.decode("utf-8").strip(), title)
        self.assertEqual(run.close_and_wait(), 0, run.output())


class CommandLine(EngineTest):
    def test_without_an_argument_the_project_is_samples_basic_game(self):
        workspace = Workspace(self, game_folder="samples/BasicGame")
        run = Run(self, workspace, args=[])
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(run.peer_values("CWD"), [str(workspace.game)])

    def test_only_the_first_argument_counts(self):
        workspace = Workspace(self)
        run = Run(self, workspace, args=["game", "ignored", "--also-ignored"])
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(run.peer_values("ARG")[2], "2|" + str(workspace.assembly))

    def test_a_relative_project_folder_with_dot_dot_is_made_canonical(self):
        workspace = Workspace(self)
        (workspace.root / "elsewhere").mkdir()
        run = Run(self, workspace, args=["elsewhere/../game"])
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(run.peer_values("CWD"), [str(workspace.game)])


class ScriptHostLocation(EngineTest):
    """Which Vantorel.ScriptHost.dll the peer is given."""

    def script_host_argument(self, run):
        run.find_window()
        run.wait_for_frames(1)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        return run.peer_values("ARG")[1]

    def test_next_to_the_executable_wins(self):
        workspace = Workspace(self)
        installed = workspace.root / "bin"
        (installed / "ScriptHost").mkdir(parents=True)
        shutil.copy2(os.environ["VANTOREL_BIN"], installed / "vantorel")
        (installed / "ScriptHost" / SCRIPT_HOST_FILE).write_bytes(b"stand-in")
        run = Run(self, workspace, engine=str(installed / "vantorel"))
        self.assertEqual(self.script_host_argument(run), "1|" + str(installed / "ScriptHost" / SCRIPT_HOST_FILE))

    def test_two_levels_above_the_project(self):
        # The working folder has none; the project lies two levels below the tree.
        workspace = Workspace(self, game_folder="samples/Game")
        elsewhere = workspace.root / "elsewhere"
        elsewhere.mkdir()
        run = Run(self, workspace, cwd=elsewhere, args=["../samples/./Game"])
        self.assertEqual(self.script_host_argument(run), "1|" + str(workspace.script_host))

    def test_a_folder_of_that_name_counts(self):
        workspace = Workspace(self, with_script_host=False)
        workspace.script_host.mkdir(parents=True)
        run = Run(self, workspace)
        self.assertEqual(self.script_host_argument(run), "1|" + str(workspace.script_host))


class DotnetDiscovery(EngineTest):
    """Which program is started as "dotnet"."""

    def run_with(self, env, expected_program):
        workspace = Workspace(self)
        if callable(env):
            env, expected_program = env(workspace)
        run = Run(self, workspace, env=env)
        run.find_window()
        run.wait_for_frames(1)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.peer_values("ARG")[0], "0|" + expected_program)

    def test_candidates(self):
        peer = str(Path(PEER_ROOT) / "dotnet")
        profile = Path(self.id().replace(".", "_"))
        home = Path(os.environ.get("TMPDIR", "/tmp")) / ("vantorel-profile-" + profile.name)
        (home / ".dotnet").mkdir(parents=True, exist_ok=True)
        self.addCleanup(shutil.rmtree, home, True)
        if not (home / ".dotnet" / "dotnet").exists():
            os.symlink(peer, home / ".dotnet" / "dotnet")
        empty = home / "empty"
        empty.mkdir(exist_ok=True)
        path_without_dotnet = "/usr/bin:/bin"
        cases = [
            ("DOTNET_ROOT wins over USERPROFILE",
             {"DOTNET_ROOT": PEER_ROOT, "USERPROFILE": str(home)}, peer),
            ("DOTNET_ROOT with a trailing slash",
             {"DOTNET_ROOT": PEER_ROOT + "/"}, peer),
            ("USERPROFILE/.dotnet when DOTNET_ROOT has none",
             {"DOTNET_ROOT": str(empty), "USERPROFILE": str(home)}, str(home / ".dotnet" / "dotnet")),
            # The child starts in the project folder: a relative program path
            # is made absolute first, so it still names the same file.
            ("a relative DOTNET_ROOT, from the engine's working folder",
             lambda w: ({"DOTNET_ROOT": os.path.relpath(PEER_ROOT, w.root)},
                        os.path.join(w.root, os.path.relpath(PEER_ROOT, w.root), "dotnet")), None),
            ("the bare name, found on PATH",
             {"DOTNET_ROOT": None, "USERPROFILE": None, "PATH": PEER_ROOT + ":" + path_without_dotnet}, "dotnet"),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                self.run_with(env, expected)


if __name__ == "__main__":
    unittest.main()
