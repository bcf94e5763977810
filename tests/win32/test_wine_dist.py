"""The Windows build in its install layout (scripts/windows-dist.sh): copied to
a folder of its own and started from another working folder, the engine finds
the script host next to itself, as an installed engine does on Linux."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from wine_harness import Run, WineTest, Workspace, winpath

REPO = Path(__file__).resolve().parents[2]
DIST = REPO / "build-windows/dist/Vantorel"


class InstallLayout(WineTest):
    def test_the_engine_finds_its_script_host_beside_itself(self):
        subprocess.run(["bash", str(REPO / "scripts/windows-dist.sh")], check=True, timeout=300,
                       stdout=subprocess.DEVNULL)
        for name in ("vantorel.exe", "ScriptHost/Vantorel.ScriptHost.dll", "ScriptHost/Vantorel.dll"):
            self.assertTrue((DIST / name).is_file(), name)
        self.assertTrue(list((DIST / "packages").glob("Vantorel.1.*.nupkg")), "the game API package")
        self.assertTrue(list((DIST / "packages").glob("Vantorel.Templates.*.nupkg")), "the template package")

        installed = Path(tempfile.mkdtemp(prefix="vantorel-wine-dist-"))
        self.addCleanup(shutil.rmtree, installed, True)
        shutil.copytree(DIST, installed / "Vantorel")
        # A game far from any checkout, and no script host in its tree.
        workspace = Workspace(self, with_script_host=False)
        run = Run(self, workspace, engine=installed / "Vantorel/vantorel.exe")
        run.find_window()
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        args = dict(value.split("|", 1) for value in run.peer_values("ARG"))
        self.assertEqual(args["1"].lower(),
                         winpath(installed / "Vantorel/ScriptHost/Vantorel.ScriptHost.dll").lower())


if __name__ == "__main__":
    unittest.main()
