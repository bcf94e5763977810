#!/usr/bin/env python3
"""Start-up of a real game: from starting `vantorel samples/BasicGame` to its
first frame on screen (the player's colour at the middle of the window), with
the real dotnet and script host. Two warm-up runs, then the median of five.

    python3 bench/startup/run.py [build folder] [--export]

--export also exports BasicGame for linux-x64 (scripts/export.sh) and measures
the exported game's launcher the same way, in turns with the development run
(dotnet and the framework-dependent script host), so both see the same machine.

Needs an X display; when DISPLAY is unset it starts a private Xvfb. The C#
side must be built (make build).
"""

import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "frames"))
from display import start_display  # noqa: E402  (shared with the frame bench)

REPO = Path(__file__).resolve().parents[2]
ARGS = [a for a in sys.argv[1:] if a != "--export"]
EXPORT = "--export" in sys.argv[1:]
BUILD = Path(ARGS[0] if ARGS else REPO / "build").resolve()
PROBE = BUILD / "bench/startup/vantorel_first_frame"
ENGINE = BUILD / "vantorel"
TITLE = "Vantorel - BasicGame"
PLAYER_PIXEL = ("400", "300", "80", "200", "255")  # inside the player's 40x40 square at the start


def one_run(command=None, cwd=REPO):
    command = command or [str(ENGINE), "samples/BasicGame"]
    result = subprocess.run([str(PROBE), TITLE, *PLAYER_PIXEL, "10000", "--", *command],
                            cwd=cwd, capture_output=True, text=True, timeout=60)
    values = dict(line.split() for line in result.stdout.splitlines() if line.count(" ") == 1)
    if result.returncode != 0:
        sys.exit(f"no first frame: {result.stdout}{result.stderr}")
    return float(values["window_ms"]), float(values["first_frame_ms"])


def report(name, runs):
    windows = [w for w, _ in runs]
    frames = [f for _, f in runs]
    print(f"{name} start-up, {len(runs)} warm runs (ms):", ", ".join(f"{f:.0f}" for f in frames))
    print(f"window on screen   median {statistics.median(windows):6.1f} ms")
    print(f"first frame shown  median {statistics.median(frames):6.1f} ms")


def main():
    for path in (PROBE, ENGINE, REPO / "samples/BasicGame/bin/Debug/net8.0/BasicGame.dll"):
        if not path.exists():
            sys.exit(f"{path} is missing: run make build first")
    exported = None
    if EXPORT:
        folder = Path(tempfile.mkdtemp(prefix="vantorel-bench-export-"))
        subprocess.run(["bash", str(REPO / "scripts/export.sh"), str(REPO / "samples/BasicGame"), str(folder / "out")],
                       check=True, stdout=subprocess.DEVNULL, timeout=600)
        exported = folder
    server = start_display()
    try:
        if not exported:
            for _ in range(2):
                one_run()
            report("BasicGame", [one_run() for _ in range(5)])
            return
        launcher = [str(exported / "out/BasicGame")]
        for _ in range(2):
            one_run()
            one_run(launcher, cwd=exported)
        development, export = [], []
        for _ in range(7):
            development.append(one_run())
            export.append(one_run(launcher, cwd=exported))
        report("BasicGame (development: dotnet, framework-dependent host)", development)
        report("BasicGame (export: self-contained host, no dotnet)", export)
    finally:
        if server:
            server.kill()
        if exported:
            shutil.rmtree(exported, True)

if __name__ == "__main__":
    main()
