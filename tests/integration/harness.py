"""Runs the built vantorel as a user does, against protocol peers.

Paths come from the environment that CTest sets: VANTOREL_BIN (the engine),
VANTOREL_PEER_ROOT (a folder holding the peer under the name "dotnet"),
VANTOREL_XCLOSE (sends a window manager's close request). Every wait here is
bounded; a run that outlives its bound is killed and the test fails.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

ENGINE = os.environ.get("VANTOREL_BIN", "")
PEER_ROOT = os.environ.get("VANTOREL_PEER_ROOT", "")
XCLOSE = os.environ.get("VANTOREL_XCLOSE", "")

SCRIPT_HOST_FOLDER = Path("engine/csharp/ScriptHost/bin/Debug/net8.0")
SCRIPT_HOST_FILE = "Vantorel.ScriptHost.dll"
BACKGROUND = (18, 20, 26)

# Bounds for waits; generous so a loaded CI machine does not fail a test.
WINDOW_WAIT = 20.0
EXIT_WAIT = 20.0


def unique_title(prefix):
    return f"{prefix}-{uuid.uuid4().hex[:10]}"


def wait_until(predicate, timeout, interval=0.02):
    """Polls predicate until it returns a true value or timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def process_gone(pid):
    """True when pid names no process, not even a zombie."""
    return not Path(f"/proc/{pid}").exists()


PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Processes the engine's children leave behind become this process's
    children, so their end is seen here (a zombie) and they are reaped here
    rather than by whatever init the machine has. For setUpModule."""
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def not_running(pid):
    """True once pid has ended (a zombie has ended); reaps it if it is ours."""
    if process_state(pid) not in (None, "Z"):
        return False
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass
    return True


def process_state(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("State:"):
                return line.split()[1]
    except OSError:
        return None
    return None


class Workspace:
    """A temporary tree: <root>/engine/csharp/ScriptHost/bin/Debug/net8.0 holds a
    stand-in script host file (found from the working folder, which is <root>),
    <root>/game holds project.json and the game assembly file."""

    def __init__(self, test, main_class="Normal", title=None, width=160, height=120,
                 with_script_host=True, with_assembly=True, project_json=None, game_folder="game",
                 root_name="vantorel-it-", main_assembly="Game.dll"):
        self.root = Path(tempfile.mkdtemp(prefix=root_name))
        test.addCleanup(shutil.rmtree, self.root, True)
        self.title = title or unique_title(test.id().split(".")[-1])
        self.game = self.root / game_folder
        self.game.mkdir(parents=True)
        self.script_host = self.root / SCRIPT_HOST_FOLDER / SCRIPT_HOST_FILE
        if with_script_host:
            self.script_host.parent.mkdir(parents=True)
            self.script_host.write_bytes(b"stand-in")
        self.assembly = self.game / "Game.dll"
        if with_assembly:
            self.assembly.write_bytes(b"stand-in")
        if project_json is None:
            project_json = (
                '{ "name": "ItGame", "title": "%s", "width": %d, "height": %d,\n'
                '  "mainClass": "%s", "mainAssembly": "%s" }\n'
                % (self.title, width, height, main_class, main_assembly))
        if project_json is not False:
            (self.game / "project.json").write_bytes(project_json.encode("utf-8"))
        self.peer_log = self.root / "peer.log"


class Run:
    """One engine process with its output captured to files."""

    def __init__(self, test, workspace, args=None, env=None, cwd=None, engine=None, peer_env=None,
                 new_session=False):
        self.test = test
        self.workspace = workspace
        self.stdout_path = workspace.root / "engine.out"
        self.stderr_path = workspace.root / "engine.err"
        full_env = dict(os.environ)
        # A start-up error is shown in the window for a while; tests want the exit at once.
        full_env.setdefault("VANTOREL_ERROR_SECONDS", "0")
        full_env["DOTNET_ROOT"] = PEER_ROOT
        full_env.pop("USERPROFILE", None)
        full_env["PEER_LOG"] = str(workspace.peer_log)
        full_env.update(peer_env or {})
        for key, value in (env or {}).items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        if args is None:
            args = [str(workspace.game)]
        self.started = time.monotonic()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([engine or ENGINE] + args, cwd=cwd or workspace.root,
                                            env=full_env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL, start_new_session=new_session)
        test.addCleanup(self.kill)
        self.window = None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        # A peer left behind by a failed test must not outlive it.
        for pid in self.peer_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def wait_exit(self, timeout=EXIT_WAIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            self.test.fail(f"the engine did not exit within {timeout} s\n{self.output()}")

    def running(self):
        return self.process.poll() is None

    def find_window(self, timeout=WINDOW_WAIT, pattern=None):
        """The X window id of this run's window (found by its unique title)."""
        pattern = pattern or "^" + re.escape(self.workspace.title) + "$"
        def search():
            if not self.running():
                return None
            result = subprocess.run(["xdotool", "search", "--name", pattern],
                                    capture_output=True, text=True, timeout=10)
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.window = wait_until(search, timeout, 0.05)
        if not self.window:
            self.kill()
            self.test.fail(f"no window titled {self.workspace.title}\n{self.output()}")
        return self.window

    def request_close(self):
        subprocess.run([XCLOSE, self.window or self.find_window()], check=True, timeout=10)

    def close_and_wait(self):
        self.request_close()
        return self.wait_exit()

    def stdout(self):
        return self.stdout_path.read_bytes().decode("utf-8", "replace")

    def stderr(self):
        return self.stderr_path.read_bytes().decode("utf-8", "replace")

    def output(self):
        return "--- stdout\n" + self.stdout()[-4000:] + "\n--- stderr\n" + self.stderr()[-4000:]

    def wait_for_output(self, text, timeout=WINDOW_WAIT, stream="stdout"):
        read = self.stdout if stream == "stdout" else self.stderr
        if not wait_until(lambda: text in read() or not self.running() and text in read(), timeout):
            self.test.fail(f"{text!r} never appeared on {stream}\n{self.output()}")

    # The peer's record of what it was given and what it received; empty
    # until the peer has made its log file.
    def peer_log_text(self):
        try:
            return self.workspace.peer_log.read_bytes().decode("utf-8", "replace")
        except OSError:
            return ""

    def peer_records(self):
        return [line.split("|", 1) for line in self.peer_log_text().splitlines() if "|" in line]

    def peer_values(self, kind):
        return [value for key, value in self.peer_records() if key == kind]

    def peer_pids(self):
        return [int(value) for value in self.peer_values("PID")]

    def received(self):
        return self.peer_values("RECV")

    def frames(self):
        return [line for line in self.received() if line.startswith("FRAME|")]

    def wait_for_frames(self, count, timeout=WINDOW_WAIT):
        if not wait_until(lambda: len(self.frames()) >= count, timeout):
            self.test.fail(f"the peer got {len(self.frames())} of {count} frames\n{self.output()}")


def screenshot(window):
    """The window's client area as (width, height, bytes of RGB rows)."""
    data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=30).stdout
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, data[match.end():]


def wait_for_shot(window, ok, timeout, interval=0.2):
    """The first screenshot of the window for which ok(shot) holds, or None once
    timeout seconds pass. A window not viewable yet (import fails) is not yet."""
    def attempt():
        try:
            shot = screenshot(window)
        except subprocess.CalledProcessError:
            return None
        return shot if ok(shot) else None
    return wait_until(attempt, timeout, interval)


def pixel(shot, x, y):
    width, _, rgb = shot
    offset = (y * width + x) * 3
    return tuple(rgb[offset:offset + 3])


class EngineTest(unittest.TestCase):
    def setUp(self):
        for name, value in (("VANTOREL_BIN", ENGINE), ("VANTOREL_PEER_ROOT", PEER_ROOT),
                            ("VANTOREL_XCLOSE", XCLOSE)):
            if not value:
                self.fail(f"{name} is not set; run the tests through ctest")

    def assert_error_lines(self, run, expected):
        """stderr holds exactly these [Error] lines, in order."""
        lines = [line for line in run.stderr().splitlines() if line]
        self.assertEqual(lines, ["[Error] " + line for line in expected], run.output())
