"""make install as a game developer meets it, end to end: a clean home and a
temporary PREFIX; the NuGet package, the dotnet new template, dotnet build and
dotnet run, the engine run from PREFIX/bin with a working folder outside the
checkout, and make uninstall leaving PREFIX and the user's NuGet and template
settings as they were. Slow (it builds), and it presses keys: runs alone.

NuGet sees no remote source: the user's NuGet.Config starts with only a
<clear/>, so the game restores from the installed feed alone. The .NET 8
targeting packs that a newer SDK would download are taken from this machine's
NuGet cache, as a machine with a .NET 8 SDK has them at hand.

The methods run in the order of their names; each builds on the ones before."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "integration"))
from harness import BACKGROUND, pixel, screenshot, wait_until  # noqa: E402

XCLOSE = os.environ.get("VANTOREL_XCLOSE", "")
SQUARE = (100, 149, 237)  # the template's square, Color.CornflowerBlue
SQUARE_SIZE = 48
NEWTONSOFT = ("newtonsoft.json", "13.0.4")
STEP_TIMEOUT = 240


def outer_package_root():
    """The NuGet cache of the machine (of the environment the test was started in)."""
    out = subprocess.run(["dotnet", "nuget", "locals", "global-packages", "--list"],
                         capture_output=True, text=True, timeout=60).stdout
    match = re.search(r"global-packages:\s*(.+)", out)
    return Path(match.group(1).strip()) if match else Path.home() / ".nuget" / "packages"


def square_box(shot):
    """Left, top, right, bottom of the pixels in the square's colour, or None."""
    width, height, rgb = shot
    xs, ys = [], []
    target = bytes(SQUARE)
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        at = row.find(target)
        while at != -1:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
            at = row.find(target, at + 1)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def tree(root):
    """Every path below root (folders, files, links), relative, as a sorted list."""
    return sorted(str(p.relative_to(root)) + ("/" if p.is_dir() and not p.is_symlink() else "")
                  for p in root.rglob("*"))


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not XCLOSE:
            raise unittest.SkipTest("VANTOREL_XCLOSE is not set; run the test through ctest")
        packages = outer_package_root()
        cls.root = Path(tempfile.mkdtemp(prefix="vantorel-install-"))
        # Class cleanups run also when setUpClass fails half-way, unlike tearDownClass.
        cls.addClassCleanup(cls.clean_up)
        cls.home = cls.root / "home"
        cls.prefix = cls.root / "prefix"
        cls.work = cls.root / "work"
        for folder in (cls.home, cls.work, cls.prefix / "bin", cls.prefix / "share"):
            folder.mkdir(parents=True)
        # What PREFIX held before: uninstall must leave these alone.
        (cls.prefix / "bin" / "other-tool").write_text("#!/bin/sh\n")
        cls.prefix_before = tree(cls.prefix)

        nuget_config = cls.home / ".nuget" / "NuGet" / "NuGet.Config"
        nuget_config.parent.mkdir(parents=True)
        nuget_config.write_text('<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n'
                                '  <packageSources>\n    <clear />\n  </packageSources>\n'
                                '</configuration>\n')
        cls.nuget_config = nuget_config
        cls.nuget_before = nuget_config.read_text()

        cache = cls.home / "nuget-packages"
        cache.mkdir()
        seeded = 0
        for pack in ("microsoft.netcore.app.ref", "microsoft.aspnetcore.app.ref"):
            for version in sorted((packages / pack).glob("8.*")):
                shutil.copytree(version, cache / pack / version.name, copy_function=os.link)
                seeded += 1
        if not seeded:
            raise AssertionError(f"no .NET 8 targeting pack in {packages}; run make build first")
        cls.newtonsoft = packages / NEWTONSOFT[0] / NEWTONSOFT[1] / (
            f"{NEWTONSOFT[0]}.{NEWTONSOFT[1]}.nupkg")

        env = {key: value for key, value in os.environ.items()
               if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DOTNET_ROOT", "VANTOREL_ENGINE")}
        env.update(HOME=str(cls.home), DOTNET_CLI_HOME=str(cls.home), NUGET_PACKAGES=str(cache),
                   DOTNET_NOLOGO="1", DOTNET_CLI_TELEMETRY_OPTOUT="1",
                   DOTNET_SKIP_FIRST_TIME_EXPERIENCE="1",
                   # No build servers left running after the test.
                   MSBUILDDISABLENODEREUSE="1", DOTNET_CLI_USE_MSBUILD_SERVER="0",
                   UseSharedCompilation="false",
                   VANTOREL_ERROR_SECONDS="0")
        cls.env = env

        # Twice: the second install replaces the first and registers nothing twice.
        for _ in range(2):
            cls.run_step(["make", "-C", str(REPO), "install", f"PREFIX={cls.prefix}", "JOBS=4"])
        cls.run_step(["dotnet", "new", "vantorel-game", "-n", "MyGame"])
        cls.game = cls.work / "MyGame"
        cls.run_step(["dotnet", "build", "MyGame", "-nologo", "-v", "q"])

    @classmethod
    def clean_up(cls):
        if not getattr(cls, "uninstalled", True):
            subprocess.run(["make", "-C", str(REPO), "uninstall", f"PREFIX={cls.prefix}"],
                           env=cls.env, capture_output=True, timeout=STEP_TIMEOUT)
        shutil.rmtree(cls.root, True)

    @classmethod
    def run_step(cls, args, cwd=None, check=True):
        cls.uninstalled = False
        result = subprocess.run(args, cwd=cwd or cls.work, env=cls.env, capture_output=True,
                                text=True, timeout=STEP_TIMEOUT)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(args)} exited with {result.returncode}\n"
                                 f"{result.stdout[-4000:]}\n{result.stderr[-4000:]}")
        return result

    def start(self, args, cwd=None):
        """A process whose window is titled MyGame; returns it and the window id."""
        log = open(self.root / "run.log", "wb")
        self.addCleanup(log.close)
        process = subprocess.Popen(args, cwd=cwd or self.work, env=self.env, stdout=log,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        self.addCleanup(self.stop, process)

        def search():
            if process.poll() is not None:
                return None
            found = subprocess.run(["xdotool", "search", "--name", "^MyGame$"],
                                   capture_output=True, text=True, timeout=10).stdout.split()
            return found[0] if found else None
        window = wait_until(search, 60, 0.1)
        self.assertTrue(window, "no window titled MyGame\n" + self.output())
        return process, window

    def output(self):
        return (self.root / "run.log").read_bytes().decode("utf-8", "replace")

    def stop(self, process):
        if process.poll() is None:
            os.killpg(process.pid, 9)
            process.wait()

    def close(self, process, window):
        subprocess.run([XCLOSE, window], check=True, timeout=10)
        try:
            self.assertEqual(process.wait(timeout=30), 0, self.output())
        except subprocess.TimeoutExpired:
            self.fail("the game did not end after its window was closed\n" + self.output())

    def test_1_install_layout_and_registrations(self):
        lib = self.prefix / "lib" / "vantorel"
        self.assertEqual(os.readlink(self.prefix / "bin" / "vantorel"), "../lib/vantorel/vantorel")
        self.assertTrue(os.access(lib / "vantorel", os.X_OK))
        for name in ("Vantorel.ScriptHost.dll", "Vantorel.ScriptHost.runtimeconfig.json", "Vantorel.dll"):
            self.assertTrue((lib / "ScriptHost" / name).is_file(), name)
        self.assertEqual([p.name for p in (self.prefix / "share/vantorel/packages").iterdir()],
                         ["Vantorel.1.0.0.nupkg"])
        config = self.nuget_config.read_text()
        self.assertEqual(config.count('key="vantorel-local"'), 1, config)
        self.assertIn(str(self.prefix / "share/vantorel/packages"), config)

        # What the template made, named after the game.
        self.assertEqual(sorted(p.name for p in self.game.iterdir() if p.is_file()),
                         ["Game.cs", "MyGame.csproj", "project.json"])
        project = (self.game / "project.json").read_text()
        for entry in ('"name": "MyGame"', '"title": "MyGame"', '"width": 800', '"height": 600',
                      '"targetFps": 60', '"mainAssembly": "bin/Debug/net8.0/MyGame.dll"',
                      '"mainClass": "MyGame.MainGame"'):
            self.assertIn(entry, project)
        self.assertIn('<PackageReference Include="Vantorel" Version="1.0.0" />',
                      (self.game / "MyGame.csproj").read_text())
        # VS Code's attach to the script host, where the game's code runs.
        launch = json.loads((self.game / ".vscode" / "launch.json").read_text())
        attach = [c for c in launch["configurations"] if c["type"] == "coreclr" and c["request"] == "attach"]
        self.assertEqual(len(attach), 1, launch)
        self.assertEqual(attach[0]["processId"], "${command:pickProcess}")

    def test_2_game_compiles_against_the_package_but_does_not_carry_it(self):
        bin_folder = self.game / "bin" / "Debug" / "net8.0"
        self.assertTrue((bin_folder / "MyGame.dll").is_file())
        self.assertEqual(list(bin_folder.glob("Vantorel*")), [])
        self.assertNotIn("Vantorel", (bin_folder / "MyGame.deps.json").read_text())

    def test_2_a_name_that_is_no_identifier_still_names_the_built_assembly(self):
        self.run_step(["dotnet", "new", "vantorel-game", "-n", "my-game"])
        self.run_step(["dotnet", "build", "my-game", "-nologo", "-v", "q"])
        project = (self.work / "my-game" / "project.json").read_text()
        assembly = re.search(r'"mainAssembly": "([^"]+)"', project).group(1)
        self.assertTrue((self.work / "my-game" / assembly).is_file(), project)
        self.assertIn('"mainClass": "my_game.MainGame"', project)
        self.assertIn("namespace my_game;", (self.work / "my-game" / "Game.cs").read_text())

    def test_3_engine_shows_the_square_and_a_held_key_moves_it(self):
        process, window = self.start([str(self.prefix / "bin" / "vantorel"), "MyGame"])
        before = wait_until(lambda: square_box(screenshot(window)), 20)
        self.assertIsNotNone(before, "the square is not on screen\n" + self.output())
        self.assertEqual(before[2] - before[0] + 1, SQUARE_SIZE, before)
        # It starts in the middle of the 800 by 600 window; its shadow is darker than the background.
        self.assertEqual((before[0], before[1]), ((800 - SQUARE_SIZE) // 2, (600 - SQUARE_SIZE) // 2))
        shadow = pixel(screenshot(window), before[2] + 3, before[3] + 3)
        self.assertLess(sum(shadow), sum(BACKGROUND), shadow)

        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Right"], timeout=20)
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        time.sleep(0.4)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        after = wait_until(lambda: (lambda box: box if box and box[0] > before[0] + 20 else None)(
            square_box(screenshot(window))), 10)
        self.assertIsNotNone(after, f"the square did not move right from {before}\n{self.output()}")
        self.assertEqual(after[1], before[1])
        self.close(process, window)
        self.assertIn("[Info] Running project: MyGame", self.output())

    def test_4_a_nuget_dependency_of_the_game_loads_at_run_time(self):
        self.assertTrue(self.newtonsoft.is_file(), f"{self.newtonsoft} is missing; run make build first")
        feed = self.root / "feed"
        feed.mkdir()
        shutil.copy(self.newtonsoft, feed)
        (self.game / "nuget.config").write_text(
            '<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n  <packageSources>\n'
            f'    <add key="test-feed" value="{feed}" />\n  </packageSources>\n</configuration>\n')
        csproj = self.game / "MyGame.csproj"
        original_csproj, original_game = csproj.read_text(), (self.game / "Game.cs").read_text()
        self.addCleanup(csproj.write_text, original_csproj)
        self.addCleanup((self.game / "Game.cs").write_text, original_game)
        self.addCleanup((self.game / "nuget.config").unlink)
        csproj.write_text(original_csproj.replace(
            '<PackageReference Include="Vantorel"',
            f'<PackageReference Include="Newtonsoft.Json" Version="{NEWTONSOFT[1]}" />\n'
            '    <PackageReference Include="Vantorel"'))
        game = original_game.replace(
            "protected override void Start()\n    {\n",
            "protected override void Start()\n    {\n"
            '        Log.Info("computed " + Newtonsoft.Json.JsonConvert.SerializeObject(new { answer = 6 * 7 }));\n')
        self.assertNotEqual(game, original_game)
        (self.game / "Game.cs").write_text(game)
        self.run_step(["dotnet", "build", "MyGame", "-nologo", "-v", "q"])
        bin_folder = self.game / "bin" / "Debug" / "net8.0"
        self.assertTrue((bin_folder / "Newtonsoft.Json.dll").is_file(), "the package was not copied to bin")
        self.assertEqual(list(bin_folder.glob("Vantorel*")), [])

        process, window = self.start([str(self.prefix / "bin" / "vantorel"), str(self.game)])
        self.assertTrue(wait_until(lambda: '[Info] computed {"answer":42}' in self.output(), 20),
                        self.output())
        self.close(process, window)
        # Back to the plain game for what follows.
        self.doCleanups()
        self.run_step(["dotnet", "build", "MyGame", "-nologo", "-v", "q"])

    def start_dotnet_run(self, flags=()):
        """dotnet run in the game's folder, with the installed engine on PATH."""
        env_path = f"{self.prefix / 'bin'}:{self.env['PATH']}"
        self.env["PATH"], old_path = env_path, self.env["PATH"]
        try:
            return self.start(["dotnet", "run", *flags], cwd=self.game)
        finally:
            self.env["PATH"] = old_path

    def test_5_dotnet_run_opens_the_game_in_the_engine(self):
        process, window = self.start_dotnet_run()
        self.assertTrue(wait_until(lambda: "[Info] Running project: MyGame" in self.output(), 20),
                        self.output())
        self.close(process, window)

    def test_5_dotnet_run_runs_the_build_it_has_just_made(self):
        # Not the one project.json names (bin/Debug/net8.0), which stays as it was.
        csproj, game = self.game / "MyGame.csproj", self.game / "Game.cs"
        original_csproj, original_game = csproj.read_text(), game.read_text()
        self.addCleanup(csproj.write_text, original_csproj)
        self.addCleanup(game.write_text, original_game)
        named = self.game / "bin" / "Debug" / "net8.0" / "MyGame.dll"
        named_before = named.read_bytes()
        net10 = original_csproj.replace("<TargetFramework>net8.0<", "<TargetFramework>net10.0<")
        self.assertNotEqual(net10, original_csproj)
        cases = [
            # name, dotnet run's flags, the project file, where the build goes
            ("Release", ["-c", "Release"], original_csproj, "bin/Release/net8.0"),
            ("net10.0", [], net10, "bin/Debug/net10.0"),
        ]
        for name, flags, project, folder in cases:
            with self.subTest(name):
                said = f"[Info] built for this run: {name} {os.getpid()}"
                changed = original_game.replace(
                    "protected override void Start()\n    {\n",
                    "protected override void Start()\n    {\n"
                    f'        Log.Info("built for this run: {name} {os.getpid()}");\n')
                self.assertNotEqual(changed, original_game)
                game.write_text(changed)
                csproj.write_text(project)
                # Built first under the step's own bound, so dotnet run's build is quick to
                # check and the wait for the window is not spent on compiling.
                self.run_step(["dotnet", "build", "-nologo", "-v", "q", *flags], cwd=self.game)
                process, window = self.start_dotnet_run(flags)
                self.assertTrue(wait_until(lambda: said in self.output(), 60), self.output())
                self.close(process, window)
                self.assertTrue((self.game / folder / "MyGame.dll").is_file(), folder)
        self.assertEqual(named.read_bytes(), named_before)

        # Run as project.json says, the engine runs the older build and names the newest.
        process, window = self.start([str(self.prefix / "bin" / "vantorel"), "MyGame"])
        self.assertTrue(wait_until(lambda: "[Info] Running project: MyGame" in self.output(), 20),
                        self.output())
        self.close(process, window)
        self.assertRegex(self.output(), r"\[Warn\] Running bin/Debug/net8\.0/MyGame\.dll, but "
                                        r"bin/Debug/net10\.0/MyGame\.dll is newer \(built [0-9: -]+\)")
        self.assertNotIn("built for this run", self.output())

    def test_6_uninstall_leaves_prefix_nuget_and_templates_as_they_were(self):
        self.run_step(["make", "-C", str(REPO), "uninstall", f"PREFIX={self.prefix}"])
        self.__class__.uninstalled = True
        self.assertEqual(tree(self.prefix), self.prefix_before)
        sources = self.run_step(["dotnet", "nuget", "list", "source"]).stdout
        self.assertNotIn("vantorel-local", sources)
        self.assertNotIn("vantorel-local", self.nuget_config.read_text())
        gone = self.run_step(["dotnet", "new", "vantorel-game", "-n", "Again"], check=False)
        self.assertNotEqual(gone.returncode, 0, gone.stdout)
        self.assertFalse((self.work / "Again").exists())


if __name__ == "__main__":
    unittest.main()
