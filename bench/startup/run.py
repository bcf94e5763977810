#!/usr/bin/env python3
"""Start-up of a real game: from starting `vantorel samples/BasicGame` to its
first frame on screen (the player's colour at the middle of the window), with
the real dotnet and script host. Two warm-up runs, then the median of five.

    python3 bench/startup/run.py [build folder]

Needs an X display; when DISPLAY is unset it starts a private Xvfb. The C#
side must be built (make build).
"""

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build").resolve()
PROBE = BUILD / "bench/startup/vantorel_first_frame"
ENGINE = BUILD / "vantorel"
TITLE = "Vantorel - BasicGame"
PLAYER_PIXEL = ("400", "300", "80", "200", "255")  # inside the player's 40x40 square at the start


def start_display():
    if os.environ.get("DISPLAY"):
        return None
    for number in range(90, 130):
        if not Path(f"/tmp/.X11-unix/X{number}").exists() and not Path(f"/tmp/.X{number}-lock").exists():
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.environ["DISPLAY"] = f":{number}"
            for _ in range(100):
                if Path(f"/tmp/.X11-unix/X{number}").exists():
                    break
                time.sleep(0.05)
            return server
    sys.exit("no free X display number")


def one_run():
    result = subprocess.run([str(PROBE), TITLE, *PLAYER_PIXEL, "10000", "--", str(ENGINE), "samples/BasicGame"],
                            cwd=REPO, capture_output=True, text=True, timeout=60)
    values = dict(line.split() for line in result.stdout.splitlines() if line.count(" ") == 1)
    if result.returncode != 0:
        sys.exit(f"no first frame: {result.stdout}{result.stderr}")
    return float(values["window_ms"]), float(values["first_frame_ms"])


def main():
    for path in (PROBE, ENGINE, REPO / "samples/BasicGame/bin/Debug/net8.0/BasicGame.dll"):
        if not path.exists():
            sys.exit(f"{path} is missing: run make build first")
    server = start_display()
    try:
        for _ in range(2):
            one_run()
        runs = [one_run() for _ in range(5)]
    finally:
        if server:
            server.kill()
    windows = [w for w, _ in runs]
    frames = [f for _, f in runs]
    print("BasicGame start-up, 5 warm runs (ms):", ", ".join(f"{f:.0f}" for f in frames))
    print(f"window on screen   median {statistics.median(windows):6.1f} ms")
    print(f"first frame shown  median {statistics.median(frames):6.1f} ms")


if __name__ == "__main__":
    main()
