"""Which build of the game runs: project.json's mainAssembly, or the one given
with --assembly (what dotnet run passes), and what the engine says when the
project holds another build that is newer, or none where project.json looks."""

import os
import re
import time
import unittest

from harness import EngineTest, Run, Workspace

DEBUG = "bin/Debug/net8.0/Game.dll"
HOUR = 3600


def make_builds(workspace, builds):
    """Writes each build (a path below the project folder) with its last write
    that many seconds ago; returns the full paths by name."""
    now = time.time()
    paths = {}
    for relative, age in builds.items():
        path = workspace.game / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"stand-in build")
        os.utime(path, (now - age, now - age))
        paths[relative] = path
    return paths


def built_text(path):
    """The build time as the engine shows it: the clock time, with the date when not today."""
    when = os.stat(path).st_mtime
    clock = time.strftime("%H:%M:%S", time.localtime(when))
    dated = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(when))
    return {clock, dated}


class Builds(EngineTest):
    def workspace(self, **options):
        return Workspace(self, with_assembly=False, main_assembly=DEBUG, **options)

    def run_to_frames(self, workspace, args=None, cwd=None):
        """Runs until the game has had frames (so start-up is done), then closes it."""
        run = Run(self, workspace, args=args, cwd=cwd)
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "", run.output())
        return run

    def warnings(self, run):
        return [line for line in run.stdout().splitlines() if line.startswith("[Warn]")]

    def test_a_newer_build_elsewhere_is_named_in_one_warning(self):
        cases = [
            # name, builds with their ages in seconds, the newer build that is named (or None)
            ("a newer Release build", {DEBUG: HOUR, "bin/Release/net8.0/Game.dll": 60},
             "bin/Release/net8.0/Game.dll"),
            ("a newer framework", {DEBUG: HOUR, "bin/Debug/net10.0/Game.dll": 60}, "bin/Debug/net10.0/Game.dll"),
            ("the newest of three", {DEBUG: HOUR, "bin/Release/net8.0/Game.dll": 600,
                                     "bin/Release/net10.0/Game.dll": 30}, "bin/Release/net10.0/Game.dll"),
            ("older builds only", {DEBUG: 60, "bin/Release/net8.0/Game.dll": HOUR}, None),
            ("a newer build too deep to count", {DEBUG: HOUR, "bin/Release/net8.0/publish/Game.dll": 60}, None),
            ("a newer file of another name", {DEBUG: HOUR, "bin/Release/net8.0/Other.dll": 60}, None),
        ]
        for name, builds, newer in cases:
            with self.subTest(name):
                workspace = self.workspace()
                paths = make_builds(workspace, builds)
                run = self.run_to_frames(workspace)
                # project.json's build is still the one run.
                self.assertEqual(run.peer_values("ARG")[2], "2|" + str(paths[DEBUG]), run.output())
                warnings = self.warnings(run)
                if newer is None:
                    self.assertEqual(warnings, [], run.output())
                    continue
                self.assertEqual(len(warnings), 1, run.output())
                match = re.fullmatch(
                    r"\[Warn\] Running (\S+), but (\S+) is newer \(built ([0-9: -]+)\): "
                    r"project\.json's mainAssembly names the first\. .*dotnet run.*", warnings[0])
                self.assertIsNotNone(match, warnings[0])
                self.assertEqual(match.group(1, 2), (DEBUG, newer))
                self.assertIn(match.group(3), built_text(paths[newer]))

    def test_odd_entries_in_the_build_folders_are_passed_over(self):
        workspace = self.workspace()
        make_builds(workspace, {DEBUG: HOUR})
        odd = workspace.game / "bin"
        (odd / "Release" / "net8.0").mkdir(parents=True)
        os.mkfifo(odd / "Release" / "net8.0" / "Game.dll")
        (odd / "Release" / "net9.0").mkdir()
        (odd / "Release" / "net9.0" / "Game.dll").symlink_to(workspace.root / "nowhere")
        (odd / "Release" / "net10.0").mkdir()
        (odd / "Release" / "net10.0" / "Game.dll").mkdir()
        (odd / "notes.txt").write_text("not a folder")
        run = self.run_to_frames(workspace)
        self.assertEqual(self.warnings(run), [], run.output())

    def test_a_missing_build_says_where_the_project_builds_to(self):
        net10 = "<Project><PropertyGroup><TargetFramework>net10.0</TargetFramework></PropertyGroup></Project>"
        net8 = net10.replace("net10.0", "net8.0")
        names = "; project.json's mainAssembly names bin/Debug/net8.0/"
        cases = [
            # name, the project file (None: none), builds, what follows the line's fixed start
            ("the project moved to net10.0", net10, {}, names + "; this project builds to bin/Debug/net10.0/"),
            ("built in Release only", net8, {"bin/Release/net8.0/Game.dll": 60},
             names + "; the newest build of Game.dll is in bin/Release/net8.0/"),
            ("not built yet", net8, {}, "; the project has not been built yet (run dotnet build)"),
            ("nothing to tell", None, {}, ""),
        ]
        for name, csproj, builds, hint in cases:
            with self.subTest(name):
                workspace = self.workspace()
                if csproj is not None:
                    (workspace.game / "Game.csproj").write_text(csproj)
                make_builds(workspace, builds)
                run = Run(self, workspace)
                self.assertEqual(run.wait_exit(), 1, run.output())
                self.assert_error_lines(
                    run, ["Game assembly was not found: " + str(workspace.game / DEBUG) + hint])
                self.assertEqual(run.peer_records(), [], "no peer was started")

    def test_the_assembly_on_the_command_line_wins_over_project_json(self):
        release = "bin/Release/net8.0/Game.dll"
        cases = [
            # name, the arguments after the folder (given the build paths); the working folder
            # is the workspace's root, not the project folder
            ("an absolute path", lambda p, w: ["--assembly", str(p[release])]),
            ("a path relative to the current folder", lambda p, w: ["--assembly", "game/" + release]),
            ("a relative path through another build folder",
             lambda p, w: ["--assembly", "game/bin/Debug/../Release/./net8.0/Game.dll"]),
            ("after words that are ignored", lambda p, w: ["ignored", "--assembly", str(p[release]), "more"]),
        ]
        for name, extra in cases:
            with self.subTest(name):
                workspace = self.workspace()
                # project.json's build is the newer one: the given build was still chosen on
                # purpose, so nothing is said about it.
                paths = make_builds(workspace, {DEBUG: 60, release: HOUR})
                run = self.run_to_frames(workspace, args=[str(workspace.game)] + extra(paths, workspace))
                self.assertEqual(run.peer_values("ARG")[2], "2|" + str(paths[release]), run.output())
                self.assertEqual(run.peer_values("CWD"), [str(workspace.game)])
                self.assertEqual(self.warnings(run), [], run.output())

    def test_a_bad_assembly_on_the_command_line_is_one_error_line(self):
        cases = [
            # name, the arguments after the folder, the error line (given the workspace)
            ("a missing file", lambda w: ["--assembly", str(w.game / "bin/Release/net8.0/Game.dll")],
             lambda w: "Game assembly was not found: " + str(w.game / "bin/Release/net8.0/Game.dll") +
             " (given by --assembly)"),
            ("not a .dll", lambda w: ["--assembly", str(w.game / "project.json")],
             lambda w: "Game assembly must be a .dll file: " + str(w.game / "project.json") +
             " (given by --assembly)"),
            ("a folder", lambda w: ["--assembly", str(w.game / "bin")],
             lambda w: "Game assembly must be a .dll file: " + str(w.game / "bin") + " (given by --assembly)"),
            ("no path", lambda w: ["--assembly"],
             lambda w: "--assembly needs the game assembly's path: "
                       "vantorel <project-folder> --assembly <file.dll>"),
            ("twice", lambda w: ["--assembly", str(w.game / DEBUG), "--assembly", str(w.game / DEBUG)],
             lambda w: "--assembly was given twice; give the one game assembly to run."),
        ]
        for name, extra, error in cases:
            with self.subTest(name):
                workspace = self.workspace()
                make_builds(workspace, {DEBUG: 60})
                # No display: a window is not even tried for a command-line error.
                run = Run(self, workspace, args=[str(workspace.game)] + extra(workspace),
                          env={"DISPLAY": ":31999", "WAYLAND_DISPLAY": None,
                               "XDG_RUNTIME_DIR": str(workspace.root)})
                self.assertEqual(run.wait_exit(), 1, run.output())
                self.assert_error_lines(run, [error(workspace)])
                self.assertEqual(run.stdout(), "")
                self.assertEqual(run.peer_records(), [], "no peer was started")


if __name__ == "__main__":
    unittest.main()
