"""vantorel.exe under Wine against a well-behaved peer: the handshake and the
frames, keys, pixels, closing, and arguments that need careful quoting."""

import os
import re
import shutil
import subprocess
import time
import unittest

from wine_harness import (BACKGROUND, PEER_ROOT, Run, WineTest, Workspace, pixel, wait_for_shot, wait_until,
                          winpath)

DELTA = r"(0|[1-9]\d*(\.\d+)?|0\.\d+|\d(\.\d+)?e[-+]\d\d)"
FRAME_LINE = re.compile(r"FRAME\|" + DELTA + r"\|(\d+(,\d+)*)?$")


class HandshakeAndFrames(WineTest):
    def test_arguments_folder_conversation_and_log_lines(self):
        workspace = Workspace(self)
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(20)
        self.assertEqual(run.close_and_wait(), 0, run.output())

        self.assertEqual(run.peer_values("ARG"), [
            "0|" + winpath(PEER_ROOT / "dotnet.exe"),
            "1|" + winpath(workspace.script_host),
            "2|" + winpath(workspace.assembly),
            "3|Normal",
        ])
        self.assertEqual(run.peer_values("CWD"), [winpath(workspace.game)])
        received = run.received()
        self.assertEqual(received[0], "START")
        self.assertEqual(received[-1], "SHUTDOWN")
        middle = received[1:-1]
        self.assertGreaterEqual(len(middle), 20)
        for line in middle:
            self.assertRegex(line, FRAME_LINE)
            self.assertTrue(line.endswith("|"), "no key is down: the key field is empty")
        self.assertEqual(run.peer_values("EXIT"), ["0"], "the peer ended on SHUTDOWN")
        # The peer's stderr comes through the same pipe as its stdout.
        self.assertEqual(run.stdout_lines(), [
            "[Info] [ScriptHost] peer says hello on stderr",
            "[Info] C# script host started.",
            "[Info] Running project: ItGame",
        ])
        self.assertEqual(run.stderr_lines(), [])

    def test_keys_pressed_with_xdotool_arrive_as_virtual_key_codes(self):
        workspace = Workspace(self)
        run = Run(self, workspace)
        window = run.find_window()
        run.wait_for_frames(3)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        subprocess.run(["xdotool", "keydown", "Left", "keydown", "a"], check=True, timeout=20)
        try:
            held = wait_until(lambda: [f for f in run.frames() if f.endswith("|37,65")], 20)
            self.assertTrue(held, "no frame carried Left and A: " + str(run.frames()[-3:]))
        finally:
            subprocess.run(["xdotool", "keyup", "a", "keyup", "Left"], check=True, timeout=20)
        count = len(run.frames())
        released = wait_until(lambda: run.frames()[count:] and run.frames()[-1].endswith("|"), 20)
        self.assertTrue(released, "the keys stayed down: " + str(run.frames()[-3:]))
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_the_window_shows_the_background_and_the_rectangles(self):
        workspace = Workspace(self, width=200, height=150)
        rects = "10.7|20|5.5|4|250|10|20;100|50|40|30|0|200|100;110|60|5|5|10|20|240"
        run = Run(self, workspace, peer_env={"PEER_RECTS": rects})
        window = run.find_window()
        run.wait_for_frames(10)
        shot = wait_for_shot(window, lambda s: pixel(s, 120, 70) == (0, 200, 100), 20)
        self.assertTrue(shot, "the rectangles never showed")
        self.assertEqual(shot[:2], (200, 150), "the client area has the project's size")
        expected = [
            ((0, 0), BACKGROUND), ((199, 149), BACKGROUND),
            ((10, 20), (250, 10, 20)), ((15, 23), (250, 10, 20)),  # 10.7 + 5.5: columns 10 to 15
            ((16, 20), BACKGROUND), ((9, 20), BACKGROUND), ((10, 24), BACKGROUND),
            ((100, 50), (0, 200, 100)), ((139, 79), (0, 200, 100)), ((140, 79), BACKGROUND),
            ((110, 60), (10, 20, 240)), ((114, 64), (10, 20, 240)),  # later covers earlier
            ((115, 64), (0, 200, 100)),
        ]
        for (x, y), colour in expected:
            self.assertEqual(pixel(shot, x, y), colour, f"pixel {x},{y}")
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_non_ascii_title_is_shown_as_utf8(self):
        title = "Caf\u00e9 \u65e5\u672c " + Workspace.__name__ + str(time.monotonic_ns())
        workspace = Workspace(self, title=title)
        run = Run(self, workspace)
        window = run.find_window()
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, timeout=10).stdout
        self.assertEqual(name.decode("utf-8").strip(), title)
        self.assertEqual(run.close_and_wait(), 0, run.output())


class Closing(WineTest):
    def test_close_sends_shutdown_and_exits_zero_after_a_dying_peer_too(self):
        cases = [
            ("a running peer", "Normal", {}, None),
            ("a peer that exited by itself", "DieAfter", {"PEER_FRAMES": "5", "PEER_EXIT_CODE": "7"}, 7),
        ]
        for name, main_class, peer_env, exit_code in cases:
            with self.subTest(name):
                workspace = Workspace(self, main_class=main_class)
                run = Run(self, workspace, peer_env=peer_env)
                run.find_window()
                run.wait_for_frames(5)
                if exit_code is not None:
                    line = f"[Error] Script host exited unexpectedly (exit code {exit_code})."
                    run.wait_for_stderr(line)
                    time.sleep(0.5)
                    self.assertTrue(run.running(), "the engine goes on without its script host")
                    self.assertEqual(run.close_and_wait(), 0, run.output())
                    self.assertEqual(run.stderr_lines(), [line], "reported once")
                    self.assertEqual(len(run.frames()), 5, "no frames are sent to a dead peer")
                    self.assertNotIn("SHUTDOWN", run.received())
                else:
                    self.assertEqual(run.close_and_wait(), 0, run.output())
                    self.assertEqual(run.received()[-1], "SHUTDOWN")
                    self.assertEqual(run.peer_values("EXIT"), ["0"])
                    self.assertEqual(run.stderr_lines(), [])

    def test_a_peer_that_floods_or_stops_reading_cannot_hang_the_engine(self):
        for main_class in ("Flood", "StopReading"):
            with self.subTest(main_class):
                workspace = Workspace(self, main_class=main_class)
                run = Run(self, workspace)
                run.find_window()
                if main_class == "Flood":
                    run.wait_for_frames(20)
                else:
                    self.assertTrue(wait_until(lambda: "STOPPED" in (workspace.peer_log.read_text()
                                                                     if workspace.peer_log.exists() else ""), 20))
                    time.sleep(1.0)
                self.assertEqual(run.close_and_wait(), 0, run.output())


class Arguments(WineTest):
    """Blanks, trailing backslashes and odd names arrive as exactly one argument
    each. (project.json cannot hold a quote in a name, and a path that ends in a
    backslash in the middle of the line is covered by ChildProcessTest.)"""

    def test_each_argument_arrives_intact(self):
        cases = [
            ("blanks in every path", dict(root_name="vantorel wine sp ace "), "Main Class", True),
            ("a main class ending in a backslash", {}, "Game.Main\\", False),
            ("backslashes and a blank before the end", {}, "A\\B C\\\\", False),
            ("a non-ASCII main class", {}, "Jeu\u00e9.\u65e5\u672c", False),
        ]
        for name, options, main_class, own_dotnet_root in cases:
            with self.subTest(name):
                workspace = Workspace(self, main_class=main_class, **options)
                dotnet_root = None
                if own_dotnet_root:
                    dotnet_root = workspace.root / "dotnet root"
                    dotnet_root.mkdir()
                    shutil.copy(PEER_ROOT / "dotnet.exe", dotnet_root / "dotnet.exe")
                run = Run(self, workspace, dotnet_root=dotnet_root)
                run.find_window()
                run.wait_for_frames(2)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertEqual(run.peer_values("ARG"), [
                    "0|" + winpath((dotnet_root or PEER_ROOT) / "dotnet.exe"),
                    "1|" + winpath(workspace.script_host),
                    "2|" + winpath(workspace.assembly),
                    "3|" + main_class,
                ])


class Builds(WineTest):
    """Which build of the game runs: --assembly, read from the wide command line, over
    project.json's mainAssembly; a newer build named, a missing one placed."""

    DEBUG = "bin/Debug/net8.0/Game.dll"

    def builds(self, workspace, ages):
        now = time.time()
        for relative, age in ages.items():
            path = workspace.game / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"stand-in build")
            os.utime(path, (now - age, now - age))

    def test_the_assembly_on_the_command_line_wins_over_project_json(self):
        release = "bin/Release/net8.0/Game.dll"
        odd = "bin/Release/net8.0/Spiel \u00fcber \u65e5\u672c.DLL"
        cases = [
            # name, the argument after --assembly (given the workspace), the build that runs
            ("an absolute path", lambda w: winpath(w.game / release), release),
            ("relative to the current folder, with backslashes", lambda w: "game\\" + release.replace("/", "\\"),
             release),
            ("non-ASCII, blanks and an upper-case extension", lambda w: winpath(w.game / odd), odd),
        ]
        for name, given, runs in cases:
            with self.subTest(name):
                workspace = Workspace(self, with_assembly=False, main_assembly=self.DEBUG)
                self.builds(workspace, {self.DEBUG: 60, release: 3600, odd: 3600})
                run = Run(self, workspace, args=[winpath(workspace.game), "--assembly", given(workspace)])
                run.find_window()
                run.wait_for_frames(2)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertEqual(run.peer_values("ARG")[2], "2|" + winpath(workspace.game / runs))
                self.assertEqual(run.stderr_lines(), [])

    def test_a_newer_build_is_named_and_a_missing_one_placed(self):
        workspace = Workspace(self, with_assembly=False, main_assembly=self.DEBUG)
        self.builds(workspace, {self.DEBUG: 3600, "bin/Release/net8.0/Game.dll": 60})
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        warnings = [line for line in run.stdout_lines() if line.startswith("[Warn]")]
        self.assertEqual(len(warnings), 1, run.output())
        self.assertTrue(warnings[0].startswith("[Warn] Running bin/Debug/net8.0/Game.dll, but "
                                               "bin/Release/net8.0/Game.dll is newer (built "), warnings[0])

        missing = Workspace(self, with_assembly=False, main_assembly=self.DEBUG)
        (missing.game / "Game.csproj").write_text("<Project><PropertyGroup><TargetFramework>net10.0"
                                                  "</TargetFramework></PropertyGroup></Project>")
        run = Run(self, missing)
        self.assertEqual(run.wait_exit(), 1, run.output())
        self.assert_error_lines(run, ["Game assembly was not found: " + winpath(missing.game / self.DEBUG) +
                                      "; project.json's mainAssembly names bin/Debug/net8.0/; "
                                      "this project builds to bin/Debug/net10.0/"])


if __name__ == "__main__":
    unittest.main()
