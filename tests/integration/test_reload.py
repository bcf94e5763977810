"""A running game rebuilt with dotnet build: the real engine and script host
swap the new build in, in the same window, and its pixels change colour. Needs
the C# side built (the script host and the game API)."""

import shutil
import statistics
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import EngineTest, Run, not_running, pixel, screenshot, unique_title, wait_until
from test_orphans import REPO, SCRIPT_HOST, children

API_PROJECT = REPO / "engine/csharp/Vantorel/Vantorel.csproj"
COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40), (40, 200, 200), (200, 40, 200),
           (240, 140, 20), (20, 140, 240), (140, 240, 20), (240, 240, 240), (90, 90, 90)]
CSPROJ = """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>net8.0</TargetFramework>
    <RollForward>LatestMajor</RollForward>
    <Nullable>enable</Nullable>
    <CheckEolTargetFramework>false</CheckEolTargetFramework>
    <EnableDynamicLoading>true</EnableDynamicLoading>
  </PropertyGroup>
  <ItemGroup>
    <ProjectReference Include="%s" Private="false" ExcludeAssets="runtime" />
  </ItemGroup>
</Project>
"""
SOURCE = """using Vantorel;

namespace ReloadGame;

public sealed class MainGame : Game
{
    protected override void Update(float deltaSeconds) => Graphics.FillRect(0, 0, 160, 120, new Color(%d, %d, %d));
}
"""

# The same game, stuck for good in its 30th Update.
STUCK_SOURCE = """using Vantorel;

namespace ReloadGame;

public sealed class MainGame : Game
{
    private int frames;

    protected override void Update(float deltaSeconds)
    {
        Graphics.FillRect(0, 0, 160, 120, new Color(%d, %d, %d));
        if (++frames == 30)
        {
            Log.Info("stuck from now on");
            System.Threading.Thread.Sleep(System.Threading.Timeout.Infinite);
        }
    }
}
"""


def close_to(seen, colour):
    return all(abs(a - b) <= 2 for a, b in zip(seen, colour))


class GameProject:
    """A game's project folder as a user has it: csproj, source and project.json,
    built with the real dotnet into its own bin folder."""

    def __init__(self, test):
        if not SCRIPT_HOST.exists():
            test.fail("the C# side is not built; run make build first")
        self.test = test
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-reload-"))
        test.addCleanup(shutil.rmtree, self.root, True)
        self.game = self.root / "ReloadGame"
        self.game.mkdir()
        self.title = unique_title("Reload")
        self.peer_log = self.root / "unused.log"
        (self.game / "ReloadGame.csproj").write_text(CSPROJ % API_PROJECT)
        (self.game / "project.json").write_text(
            '{ "name": "ReloadGame", "title": "%s", "width": 160, "height": 120,\n'
            '  "mainClass": "ReloadGame.MainGame", "mainAssembly": "bin/Debug/net8.0/ReloadGame.dll" }\n' % self.title)

    def build(self, colour, restore=True, source=SOURCE):
        """Writes the source with this fill colour and builds; returns when dotnet build has ended."""
        (self.game / "Game.cs").write_text(source % colour)
        command = ["dotnet", "build", str(self.game / "ReloadGame.csproj"), "-nologo", "-v", "q"]
        if not restore:
            command.append("--no-restore")
        result = subprocess.run(command, capture_output=True, text=True, timeout=180)
        self.test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return time.monotonic()


class Reload(EngineTest):
    def test_a_rebuild_changes_the_running_window(self):
        project = GameProject(self)
        project.build(COLOURS[0])
        run = Run(self, project, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()

        def shows(colour):
            return close_to(pixel(screenshot(window), 80, 60), colour)

        self.assertTrue(wait_until(lambda: shows(COLOURS[0]), 20, 0.05), run.output())
        latencies = []
        for number, colour in enumerate(COLOURS[1:], start=1):
            built = project.build(colour, restore=False)
            self.assertTrue(wait_until(lambda: shows(colour), 20, 0.005), f"rebuild {number} never showed {colour}\n{run.output()}")
            latencies.append(time.monotonic() - built)
            self.assertTrue(wait_until(lambda: run.stdout().count("Reloaded ReloadGame in ") == number, 5),
                            run.output())

        print(f"\nrebuild to new pixels: median {statistics.median(latencies) * 1000:.0f} ms, "
              f"min {min(latencies) * 1000:.0f} ms, max {max(latencies) * 1000:.0f} ms over {len(latencies)} rebuilds")
        self.assertTrue(run.running(), run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertNotIn("[Error]", run.output())

    def test_a_rebuild_replaces_a_game_stuck_in_update(self):
        project = GameProject(self)
        project.build(COLOURS[0], source=STUCK_SOURCE)
        run = Run(self, project, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output("[Warn] Game has not finished its frame for 2 s", timeout=30)
        stuck_host = children(run.process.pid)
        self.assertEqual(len(stuck_host), 1, run.output())

        project.build(COLOURS[1], restore=False)
        self.assertTrue(wait_until(lambda: close_to(pixel(screenshot(window), 80, 60), COLOURS[1]), 30, 0.05),
                        f"the new build never showed\n{run.output()}")
        replaced = "[Info] The game was rebuilt while stuck in Update: starting the new build in a new script host."
        self.assertEqual(run.stdout().splitlines().count(replaced), 1, run.output())
        self.assertTrue(wait_until(lambda: not_running(stuck_host[0]), 5), "the stuck host was ended")
        self.assertTrue(run.running(), run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertNotIn("[Error]", run.output())


if __name__ == "__main__":
    unittest.main()
