"""Project folders as users really have them: spaces, non-ASCII names,
symbolic links, "." and "..", a read-only folder. Each runs, or fails with its
one clear line."""

import os
import stat
import unittest
from pathlib import Path

from harness import EngineTest, Run, Workspace


class ProjectFolders(EngineTest):
    def run_game(self, workspace, args, cwd=None):
        run = Run(self, workspace, args=args, cwd=cwd)
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "", run.output())
        return run

    def test_folder_names(self):
        cases = [
            ("spaces", "my game folder"),
            ("non-ASCII", "Spiele/\u00fcber \u2013 \u65e5\u672c"),
            ("leading dash", "-game"),
            ("quote and dollar", "it's $HOME"),
        ]
        for name, folder in cases:
            with self.subTest(name):
                workspace = Workspace(self, game_folder=folder)
                run = self.run_game(workspace, [str(workspace.game)])
                # The script host was started in the project folder and given the assembly's full path.
                self.assertEqual(run.peer_values("CWD"), [str(workspace.game)], run.output())
                self.assertIn("2|" + str(workspace.assembly), run.peer_values("ARG"))

    def test_relative_forms_of_the_folder(self):
        workspace = Workspace(self, game_folder="deep/game")
        cases = [
            ("dot in the folder itself", ".", workspace.game),
            ("dot-dot parts and a trailing slash", "../../../deep/./game/", workspace.game / "x"),
            ("relative from the root", "deep/game", workspace.root),
        ]
        (workspace.game / "x").mkdir()
        for name, argument, cwd in cases:
            with self.subTest(name):
                run = self.run_game(workspace, [argument], cwd=cwd)
                self.assertEqual(run.peer_values("CWD")[-1], str(workspace.game))

    def test_symbolic_links(self):
        workspace = Workspace(self, game_folder="real game")
        link = workspace.root / "linked game"
        link.symlink_to(workspace.game, target_is_directory=True)
        run = self.run_game(workspace, [str(link)])
        # The folder is made canonical: the script host runs in the real folder.
        self.assertEqual(run.peer_values("CWD")[-1], str(workspace.game))

    def test_a_dangling_link_fails_with_its_one_line(self):
        workspace = Workspace(self, project_json=False)
        link = workspace.root / "gone"
        link.symlink_to(workspace.root / "nowhere", target_is_directory=True)
        run = Run(self, workspace, args=[str(link)])
        self.assertEqual(run.wait_exit(), 1, run.output())
        # A link to nothing is not resolved: the line names the folder as given.
        self.assert_error_lines(run, ["Could not open file: " + str(link / "project.json")])

    def test_a_read_only_folder_runs(self):
        workspace = Workspace(self)
        mode = workspace.game.stat().st_mode
        workspace.game.chmod(stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP)
        self.addCleanup(workspace.game.chmod, mode)
        self.run_game(workspace, [str(workspace.game)])


if __name__ == "__main__":
    unittest.main()
