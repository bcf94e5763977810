"""vantorel.exe under Wine with names outside the ANSI code page (日本) and
inside it (é): the project folder on the command line, mainAssembly and
DOTNET_ROOT. And a start with standard output closed. (Wine sets USERPROFILE
itself, so that variable cannot be given a name here.)"""

import shutil
import subprocess
import unittest
from unittest import mock

from wine_harness import ENGINE, PEER_ROOT, Run, WineTest, Workspace, winpath

NAMES = [("outside the code page", "Spiel \u65e5\u672c"), ("inside it", "Jeu \u00e9t\u00e9")]


class NamesOutsideTheCodePage(WineTest):
    def run_game(self, workspace, **options):
        run = Run(self, workspace, **options)
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr_lines(), [], run.output())
        return run

    def test_the_project_folder_on_the_command_line(self):
        for name, folder in NAMES:
            with self.subTest(name):
                # No "name": the default, the folder's own name, is shown.
                workspace = Workspace(self, game_folder=folder, project_json=False)
                (workspace.game / "project.json").write_text(
                    '{ "title": "%s", "width": 160, "height": 120, "mainClass": "Normal",'
                    ' "mainAssembly": "Game.dll" }' % workspace.title)
                run = self.run_game(workspace)
                self.assertEqual(run.peer_values("CWD"), [winpath(workspace.game)])
                self.assertIn("2|" + winpath(workspace.assembly), run.peer_values("ARG"))
                # In UTF-8, like every other text in a log line.
                self.assertIn("[Info] Running project: " + folder, run.stdout_lines())

    def test_main_assembly(self):
        for name, assembly in NAMES:
            with self.subTest(name):
                workspace = Workspace(self, main_assembly="bin/" + assembly + ".dll")
                (workspace.game / "bin").mkdir()
                (workspace.game / "bin" / (assembly + ".dll")).write_bytes(b"stand-in")
                run = self.run_game(workspace)
                self.assertIn("2|" + winpath(workspace.game / "bin" / (assembly + ".dll")),
                              run.peer_values("ARG"))

    def test_dotnet_root(self):
        for name, folder in NAMES:
            with self.subTest(name):
                workspace = Workspace(self)
                dotnet_root = workspace.root / ("dotnet " + folder)
                dotnet_root.mkdir()
                shutil.copy(PEER_ROOT / "dotnet.exe", dotnet_root / "dotnet.exe")
                run = self.run_game(workspace, dotnet_root=dotnet_root)
                self.assertEqual(run.peer_values("ARG")[0], "0|" + winpath(dotnet_root / "dotnet.exe"))


class ClosedStandardOutput(WineTest):
    def test_the_game_runs_and_closes(self):
        real_popen = subprocess.Popen

        def with_stdout_closed(argv, **options):
            return real_popen(["/bin/sh", "-c", 'exec "$0" "$@" >&-'] + argv, **options)

        # DieAfter makes an error line, which must still reach standard error.
        workspace = Workspace(self, main_class="DieAfter")
        with mock.patch.object(subprocess, "Popen", with_stdout_closed):
            run = Run(self, workspace, peer_env={"PEER_FRAMES": "3", "PEER_EXIT_CODE": "4"})
        self.assertEqual(run.process.args[3:5], ["wine", str(ENGINE)])
        run.find_window()
        line = "[Error] Script host exited unexpectedly (exit code 4)."
        run.wait_for_stderr(line)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr_lines(), [line])
        self.assertEqual(run.stdout_lines(), [])


if __name__ == "__main__":
    unittest.main()
