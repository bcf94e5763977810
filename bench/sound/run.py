#!/usr/bin/env python3
"""Sound figures of the Linux runtime:

  * the frame rate of the engine with the instant Bench peer (1,000 RECT lines a
    frame) while 32 voices play, against the same run in silence: 32 voices of
    a sound decoded whole, and 32 voices each streamed from a long WAV file;
    the output goes through SDL's disk driver to /dev/null, at the pace of
    real time, so the mixer runs as it does on a device;
  * what a SOUND line costs the frame loop (a load, and the decode of a short
    file) and what the audio thread spends on 512 frames of 32 voices
    (vantorel_sound_bench).

    python3 bench/sound/run.py [build folder] [seconds per run] [runs per figure]

Needs an X display; when DISPLAY is unset it starts a private Xvfb.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "bench/frames"))
import run as frames  # noqa: E402  (the frame bench's display and peer helpers)

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build").resolve()
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
REPEATS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
ENGINE = BUILD / "vantorel"
PEER_ROOT = BUILD / "tests/peers/dotnet-root"
XCLOSE = BUILD / "tests/peers/vantorel_xclose"
SOUND_BENCH = BUILD / "bench/sound/vantorel_sound_bench"
RECTS = 1000


def write_tone(path, seconds, frequency=440, rate=44100, channels=2):
    frames_count = int(seconds * rate)
    one = bytearray()
    for i in range(rate):  # one second, repeated
        value = int(3000 * math.sin(2 * math.pi * frequency * i / rate))
        one += struct.pack("<h", value) * channels
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        for _ in range(frames_count // rate):
            out.writeframes(bytes(one))


def engine_fps(lines, files):
    root = Path(tempfile.mkdtemp(prefix="vantorel-sound-bench-"))
    try:
        host = root / "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
        host.parent.mkdir(parents=True)
        host.write_bytes(b"stand-in")
        game = root / "game"
        game.mkdir()
        (game / "Game.dll").write_bytes(b"stand-in")
        for name, source in files.items():
            os.symlink(source, game / name)
        title = f"vantorel-sound-bench-{time.monotonic_ns()}"
        (game / "project.json").write_text(
            '{ "name": "Bench", "title": "%s", "width": 800, "height": 600,'
            ' "mainClass": "Bench", "mainAssembly": "Game.dll" }' % title)
        log = root / "peer.log"
        env = dict(os.environ, DOTNET_ROOT=str(PEER_ROOT), PEER_LOG=str(log), PEER_RECT_COUNT=str(RECTS),
                   PEER_PROTOCOL_LINE="\n".join(["PROTOCOL|2|sound"] + lines),
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        process = subprocess.Popen([str(ENGINE), str(game)], cwd=root, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)

        def records(kind):
            try:
                return [l.split("|")[1:] for l in log.read_text().splitlines() if l.startswith(kind + "|")]
            except OSError:
                return []

        try:
            frames.wait_for(lambda: records("MARK"), 30)
            time.sleep(SECONDS)
            window = subprocess.run(["xdotool", "search", "--name", "^" + title + "$"], capture_output=True,
                                    text=True).stdout.split()
            if window:
                subprocess.run([str(XCLOSE), window[0]], timeout=20)
            process.wait(timeout=20)
            counted = frames.wait_for(lambda: records("FRAMES"), 5)
            if not counted:
                return None
            count, seconds = counted[0]
            return int(count) / float(seconds)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    finally:
        shutil.rmtree(root, True)


def main():
    for path in (ENGINE, PEER_ROOT / "dotnet", XCLOSE, SOUND_BENCH):
        if not path.exists():
            sys.exit(f"missing {path}: build the tree first (cmake --build {BUILD})")
    server = frames.start_display()
    work = Path(tempfile.mkdtemp(prefix="vantorel-sound-files-"))
    try:
        short = work / "short.wav"
        write_tone(short, 2)
        music = work / "music.wav"
        write_tone(music, 30)  # 10 MiB of samples as floats: streamed
        ogg = REPO / "tests/unit/data/tone440.ogg"
        if shutil.which("oggenc"):
            subprocess.run(["oggenc", "-Q", "-q", "3", "-o", str(work / "music.ogg"), str(music)], check=True)
            ogg = work / "music.ogg"

        plays = lambda sound: [f"PLAY|1|0.03|{(i % 9) / 4 - 1:g}|1" for i in range(32)]
        cases = [
            ("silence", [], {}),
            ("32 voices, decoded whole", ["SOUND|1|short.wav"] + plays("short"), {"short.wav": short}),
            ("32 voices, streamed", ["SOUND|1|music.wav"] + plays("music"), {"music.wav": music}),
        ]
        print(f"display {os.environ['DISPLAY']}, {os.cpu_count()} cores, "
              f"median of {REPEATS} alternated runs of {SECONDS:g} s each")
        print(f"\nFrame rate with the Bench peer ({RECTS} RECT lines a frame), output through SDL's disk driver")
        results = {name: [] for name, _, _ in cases}
        for _ in range(REPEATS):
            for name, lines, files in cases:
                results[name].append(engine_fps(lines, files))
        base = frames.median(results["silence"])
        for name, _, _ in cases:
            fps = frames.median(results[name])
            change = "" if base is None or fps is None or name == "silence" else f"  ({(fps / base - 1) * 100:+.1f} %)"
            print(f"  {name:28s} {frames.show(fps, ' fps')}{change}")

        print("\nLoad and mix costs (vantorel_sound_bench)")
        output = subprocess.run([str(SOUND_BENCH), "--benchmark_repetitions=3",
                                 "--benchmark_report_aggregates_only=true"],
                                capture_output=True, text=True, env=dict(os.environ, VANTOREL_BENCH_OGG=str(ogg),
                                         VANTOREL_BENCH_OGG_SHORT=str(REPO / "tests/unit/data/tone440.ogg")),
                                timeout=600).stdout
        print(f"  (the long Ogg file: {ogg.name}, {ogg.stat().st_size} bytes; the short one: 1 s, mono 22,050 Hz)")
        for line in output.splitlines():
            if "_median" in line:
                print("  " + line)
    finally:
        shutil.rmtree(work, True)
        if server:
            server.terminate()


if __name__ == "__main__":
    main()
