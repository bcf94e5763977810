"""Runs the Windows build of vantorel under Wine as a user does, against the
Windows protocol peer (dotnet.exe), on the X display of the test run.

Paths come from the environment that scripts/test-windows.sh sets:
VANTOREL_WIN_BUILD (the Windows build folder, holding vantorel.exe and
peer-root/dotnet.exe), WINEPREFIX, DISPLAY. Every wait here is bounded; a run
that outlives its bound is killed and the test fails.
"""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

import xclose

# The project tree, its stand-ins and the screen helpers are those of the Linux
# integration tests; only the engine, its paths and its waits differ here.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "integration"))
from harness import (BACKGROUND, SCRIPT_HOST_FILE, SCRIPT_HOST_FOLDER, pixel, screenshot,  # noqa: E402
                     unique_title, wait_for_shot, wait_until)
from harness import Workspace as LinuxWorkspace  # noqa: E402


BUILD = Path(os.environ.get("VANTOREL_WIN_BUILD", ""))
ENGINE = BUILD / "vantorel.exe"
PEER_ROOT = BUILD / "peer-root"


# Generous bounds: Wine starts slowly on a loaded CI machine.
WINDOW_WAIT = 40.0
EXIT_WAIT = 40.0


class Workspace(LinuxWorkspace):
    """The Linux tests' project tree, in a temporary folder named for Wine."""

    def __init__(self, test, **options):
        options.setdefault("root_name", "vantorel-wine-")
        super().__init__(test, **options)


def winpath(path):
    """The Windows form of a Linux path, through Wine's Z: drive (the root)."""
    return "Z:" + str(path).replace("/", "\\")


class Run:
    """One vantorel.exe under Wine, its output captured to files."""

    def __init__(self, test, workspace, args=None, env=None, peer_env=None, dotnet_root=None, engine=None):
        self.test = test
        self.workspace = workspace
        self.stdout_path = workspace.root / "engine.out"
        self.stderr_path = workspace.root / "engine.err"
        full_env = dict(os.environ)
        # A start-up error is shown in the window for a while; tests want the exit at once.
        full_env.setdefault("VANTOREL_ERROR_SECONDS", "0")
        full_env["WINEDEBUG"] = "-all"
        full_env["DOTNET_ROOT"] = winpath(dotnet_root or PEER_ROOT)
        full_env.pop("USERPROFILE", None)
        full_env["PEER_LOG"] = winpath(workspace.peer_log)
        full_env.update(peer_env or {})
        for key, value in (env or {}).items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        if args is None:
            args = [winpath(workspace.game)]
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(["wine", str(engine or ENGINE)] + args, cwd=workspace.root, env=full_env,
                                            stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        test.addCleanup(self.kill)
        self.window = None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=EXIT_WAIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            self.test.fail(f"the engine did not exit within {timeout} s\n{self.output()}")

    def find_window(self, timeout=WINDOW_WAIT):
        def search():
            if not self.running():
                return None
            result = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(self.workspace.title) + "$"],
                                    capture_output=True, text=True, timeout=10)
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.window = wait_until(search, timeout)
        if not self.window:
            self.kill()
            self.test.fail(f"no window titled {self.workspace.title}\n{self.output()}")
        return self.window

    def request_close(self):
        xclose.request_close(self.window or self.find_window())

    def close_and_wait(self):
        self.request_close()
        return self.wait_exit()

    def stdout_lines(self):
        return self.stdout_path.read_bytes().decode("utf-8", "replace").splitlines()

    def stderr_lines(self):
        return self.stderr_path.read_bytes().decode("utf-8", "replace").splitlines()

    def output(self):
        return ("--- stdout\n" + "\n".join(self.stdout_lines()[-40:]) +
                "\n--- stderr\n" + "\n".join(self.stderr_lines()[-40:]))

    def peer_records(self):
        try:
            text = self.workspace.peer_log.read_bytes().decode("utf-8", "replace")
        except OSError:
            return []
        return [line.rstrip("\r").split("|", 1) for line in text.splitlines() if "|" in line]

    def peer_values(self, kind):
        return [value for key, value in self.peer_records() if key == kind]

    def received(self):
        return self.peer_values("RECV")

    def frames(self):
        return [line for line in self.received() if line.startswith("FRAME|")]

    def wait_for_frames(self, count, timeout=WINDOW_WAIT):
        if not wait_until(lambda: len(self.frames()) >= count, timeout):
            self.test.fail(f"the peer got {len(self.frames())} of {count} frames\n{self.output()}")

    def wait_for_stderr(self, text, timeout=WINDOW_WAIT):
        if not wait_until(lambda: text in self.stderr_lines(), timeout):
            self.test.fail(f"{text!r} never appeared on stderr\n{self.output()}")


class WineTest(unittest.TestCase):
    def setUp(self):
        if not ENGINE.is_file() or not (PEER_ROOT / "dotnet.exe").is_file():
            self.fail(f"no Windows build in {BUILD}; run scripts/windows.sh (VANTOREL_WIN_BUILD)")

    def assert_error_lines(self, run, expected):
        self.assertEqual([line for line in run.stderr_lines() if line], ["[Error] " + e for e in expected],
                         run.output())
