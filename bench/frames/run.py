#!/usr/bin/env python3
"""Whole-run figures of the Linux runtime, all measured in one run:

  * frame rate of the engine running a peer that sends the reference scene as
    RECT lines, against an in-process SDL2 program drawing the same scene
    through the engine's own Window and Renderer (also with its rectangles
    taken from RECT lines in-process), against the machine's drawing limit (the
    same window cleared by memset and filled by wide stores straight into its
    surface, no renderer), and against LOVE 11.4 when the `love` command is
    installed, at N = 0, 1,000, 10,000 and 50,000 rectangles;
  * half-transparent fills: the reference scene at N = 10,000 with every
    colour at alpha 128, in-process through the engine's Renderer, against
    the same scene in LOVE when it is installed;
  * sprites: an 800x600 background and N = 0, 1,000 and 10,000 32x32 cells
    of one 256x256 sheet a frame (the sprite scene of Scene.h), in the engine
    with the peer sending SPRITE lines, in-process through the Renderer, and
    in LOVE 11.4 drawing the same quads of the same images;
  * decoding a 1024x1024 PNG once through the engine's image store: time and
    the growth of the peak resident size;
  * text: 1,000 lines of 20 characters (size 16 to 24) a frame, drawn
    in-process through the engine's Renderer, against LOVE 11.4 printing
    the same lines with its default font at the same sizes;
  * the drawing path: an empty frame with SDL's framebuffer acceleration on
    and off, and the cost of one fill by the renderer's former scalar loop,
    its wide stores, SDL_FillRect and pixman;
  * FRAME -> END_FRAME round trip seen by the engine's ScriptHostProcess
    against a blocking pipe ping-pong between two processes;
  * key to screen: an XTest key press to the first pixel of the square the
    peer draws while the key is held, at N = 0, 1,000 and 10,000;
  * the engine's resident size after 100, 10,000 and 100,000 frames.

    python3 bench/frames/run.py [build folder] [seconds per run] [runs per figure]

The C# host column needs samples/RectBench built with
`dotnet build samples/RectBench -c Release`; without it the column says n/a.

Needs an X display; when DISPLAY is unset it starts a private Xvfb.
"""

import os
import re
import shutil
import struct
import zlib
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from display import start_display

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build").resolve()
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
REPEATS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
ENGINE = BUILD / "vantorel"
BENCH = BUILD / "bench/frames/vantorel_frame_bench"
PEER_ROOT = BUILD / "tests/peers/dotnet-root"
XCLOSE = BUILD / "tests/peers/vantorel_xclose"
LATENCY = BUILD / "bench/frames/vantorel_key_latency"
LOVE_GAME = REPO / "bench/frames/love"
COUNTS = (0, 1000, 10000, 50000)
SPRITE_COUNTS = (0, 1000, 10000)


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
                     + chunk(b"IEND", b""))


def sheet_pixel(x, y):
    # 8 x 8 cells of 32x32: each a disc of its own colour, a half-transparent
    # rim, clear corners, so sprites take every blending path.
    cell = y // 32 * 8 + x // 32
    dx, dy = x % 32 - 15.5, y % 32 - 15.5
    distance = dx * dx + dy * dy
    alpha = 255 if distance <= 13 * 13 else 128 if distance <= 15.5 * 15.5 else 0
    return (cell * 4 % 256, 255 - cell * 3, (cell * 37) % 256, alpha)


def background_pixel(x, y):
    return (x * 255 // 800, y * 255 // 600, (x ^ y) & 255, 255)


def photo_pixel(x, y):
    # Smooth gradients with some texture: compresses about as a photograph does.
    noise = (x * 7919 + y * 104729) % 61 // 8
    return ((x // 4 + noise) & 255, (y // 4 + noise) & 255, ((x + y) // 8) & 255, 255)


def write_images(folder):
    write_png(folder / "sheet.png", 256, 256, sheet_pixel)
    write_png(folder / "background.png", 800, 600, background_pixel)
    write_png(folder / "photo.png", 1024, 1024, photo_pixel)


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    return None


class EngineRun:
    """vantorel on a temporary project whose script host is the Bench peer."""

    def __init__(self, count, title, engine=None, extra_env=None, sprites=None):
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-bench-"))
        host = self.root / "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"
        host.parent.mkdir(parents=True)
        host.write_bytes(b"stand-in")
        game = self.root / "game"
        game.mkdir()
        (game / "Game.dll").write_bytes(b"stand-in")
        (game / "project.json").write_text(
            '{ "name": "Bench", "title": "%s", "width": 800, "height": 600,'
            ' "mainClass": "Bench", "mainAssembly": "Game.dll" }' % title)
        self.title = title
        self.log = self.root / "peer.log"
        env = dict(os.environ, DOTNET_ROOT=str(PEER_ROOT), PEER_LOG=str(self.log), PEER_RECT_COUNT=str(count),
                   **(extra_env or {}))
        if sprites is not None:
            # The images load once, before READY; every frame draws the sprite scene.
            env.update(PEER_SPRITE_COUNT=str(count), PEER_PROTOCOL_LINE="\n".join(
                ["PROTOCOL|2|image", f"IMAGE|1|{sprites / 'sheet.png'}", f"IMAGE|2|{sprites / 'background.png'}"]))
        self.process = subprocess.Popen([str(engine or ENGINE), str(game)], cwd=self.root, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def records(self, kind):
        try:
            lines = self.log.read_text().splitlines()
        except OSError:
            return []
        return [line.split("|")[1:] for line in lines if line.startswith(kind + "|")]

    def window(self):
        result = subprocess.run(["xdotool", "search", "--name", "^" + self.title + "$"], capture_output=True,
                                text=True)
        return result.stdout.split()[0] if result.stdout.split() else None

    def close(self):
        # An engine that already ended has no window to wait for.
        window = wait_for(self.window, 20) if self.process.poll() is None else None
        if window:
            subprocess.run([str(XCLOSE), window], timeout=20)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, True)

    def resident_kib(self):
        for line in Path(f"/proc/{self.process.pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        return 0


def engine_fps(count, sprites=None):
    run = EngineRun(count, f"vantorel-bench-{count}", sprites=sprites)
    try:
        wait_for(lambda: run.records("MARK"), 30)
        time.sleep(SECONDS)
        window = run.window()
        subprocess.run([str(XCLOSE), window], timeout=20)
        run.process.wait(timeout=20)
        frames = wait_for(lambda: run.records("FRAMES"), 5)
        if not frames:
            return None
        count_frames, seconds = frames[0]
        return int(count_frames) / float(seconds)
    finally:
        run.close()


RECTBENCH = REPO / "samples/RectBench/bin/Release/net8.0/RectBench.dll"


def csharp_fps(count, engine=None):
    """The engine running samples/RectBench (built with -c Release) through the
    real dotnet and script host, N rectangles a frame: the game's own count of
    frames per second, which it logs at Shutdown."""
    if not RECTBENCH.exists():
        return None
    root = Path(tempfile.mkdtemp(prefix="vantorel-rectbench-"))
    title = f"vantorel-rectbench-{count}"
    (root / "project.json").write_text(
        '{ "name": "RectBench", "title": "%s", "width": 800, "height": 600, "rectCount": %d,'
        ' "mainAssembly": "%s", "mainClass": "RectBench.BenchGame" }' % (title, count, RECTBENCH))
    output = root / "engine.log"
    try:
        with open(output, "wb") as sink:
            # Started in the checkout, where the engine finds the built script host.
            process = subprocess.Popen([str(engine or ENGINE), str(root)], cwd=REPO, stdout=sink, stderr=sink)
            try:
                if not wait_for(lambda: "RectBench draws" in output.read_text(errors="replace"), 60):
                    return None
                time.sleep(SECONDS + 1)
                found = subprocess.run(["xdotool", "search", "--name", "^" + title + "$"], capture_output=True,
                                       text=True).stdout.split()
                if found:
                    subprocess.run([str(XCLOSE), found[0]], timeout=20)
                process.wait(timeout=20)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        match = re.search(r"RectBench drew \d+ frames in [\d.]+ s: ([\d.]+) frames per second",
                          output.read_text(errors="replace"))
        return float(match.group(1)) if match else None
    finally:
        shutil.rmtree(root, True)


def key_latency(count, presses=200, engine=None):
    """Median and 90th percentile, in ms, from an XTest key press to the first
    screen pixel of the square the peer draws while the key is held."""
    if not LATENCY.exists():
        return None
    run = EngineRun(count, f"vantorel-latency-{count}", engine, {"PEER_KEY_SQUARE": "1"})
    try:
        if not wait_for(lambda: run.records("MARK"), 30):
            return None
        result = subprocess.run([str(LATENCY), run.window(), str(presses)], capture_output=True, text=True,
                                timeout=120)
        words = result.stdout.split()
        if "median" not in words:
            return None
        return float(words[words.index("median") + 1]), float(words[words.index("p90") + 1])
    finally:
        run.close()


def bench_value(*args, key):
    output = subprocess.run([str(BENCH), *map(str, args)], capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, DOTNET_ROOT=str(PEER_ROOT))).stdout
    for line in output.splitlines():
        words = line.split()
        for index, word in enumerate(words[:-1]):
            if word == key:
                return float(words[index + 1])
    return None


def love_fps(count, mode="opaque", images=None):
    if not shutil.which("love"):
        return None
    with tempfile.TemporaryDirectory() as folder:
        result = Path(folder) / "fps.txt"
        extra = [str(images)] if images else []
        try:
            subprocess.run(["love", str(LOVE_GAME), str(count), str(SECONDS), str(result), mode, *extra],
                           timeout=SECONDS + 60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return None
        if not result.exists():
            return None
        return float(result.read_text().split()[1])


def memory():
    run = EngineRun(1000, "vantorel-bench-memory")
    try:
        sizes = []
        for mark, timeout in (("100", 60), ("10000", 300), ("100000", 900)):
            if not wait_for(lambda: [mark] in run.records("MARK"), timeout):
                return None
            sizes.append(run.resident_kib())
        return sizes
    finally:
        run.close()


def median(values):
    values = sorted(value for value in values if value is not None)
    return values[len(values) // 2] if values else None


def show(value, unit="", digits=1):
    return "n/a" if value is None else f"{value:.{digits}f}{unit}"


def main():
    for path in (ENGINE, BENCH, PEER_ROOT / "dotnet", XCLOSE):
        if not path.exists():
            sys.exit(f"missing {path}: build the tree first (cmake --build {BUILD})")
    server = start_display()
    try:
        print(f"display {os.environ['DISPLAY']}, {os.cpu_count()} cores, "
              f"median of {REPEATS} alternated runs of {SECONDS:g} s each")
        print("\nFrame rate (frames per second; 800x600, clear + N fills + present + 1 ms sleep)")
        print("  (in-process+lines: the in-process program taking its rectangles from RECT lines through")
        print("   the engine's line framing and HandleLine, so the parsing cost is apart from the process;")
        print("   limit: the same window cleared by memset and filled by wide stores straight into its")
        print("   surface, no renderer: what this machine can draw; C# host: samples/RectBench through the real")
        print("   dotnet and script host, up to N = 10,000; ratios are medians of per-run ratios)")
        print(f"{'N':>6} {'engine+peer':>12} {'in-process':>11} {'ratio':>6} {'in-process+lines':>17} "
              f"{'limit':>8} {'engine/limit':>13} {'in-proc/limit':>14} {'LOVE 11.4':>10} {'engine/LOVE':>12} "
              f"{'C# host':>8} {'C#/in-proc':>11}")
        for count in COUNTS:
            # Alternated and repeated, so a busy machine slows all alike;
            # the figures are medians.
            engines, locals_, parsed, limits, loves, hosts = [], [], [], [], [], []
            for _ in range(REPEATS):
                engines.append(engine_fps(count))
                locals_.append(bench_value("inprocess", count, SECONDS, key="fps"))
                parsed.append(bench_value("inprocess-lines", count, SECONDS, key="fps"))
                limits.append(bench_value("limit", count, SECONDS, key="fps"))
                loves.append(love_fps(count))
                if count <= 10000:
                    hosts.append(csharp_fps(count))
            engine, local, love = median(engines), median(locals_), median(loves)
            local_lines, limit = median(parsed), median(limits)

            def ratio_of(tops, bottoms):
                ratios = [t / b for t, b in zip(tops, bottoms) if t and b]
                return median(ratios) if ratios else None

            print(f"{count:>6} {show(engine):>12} {show(local):>11} {show(ratio_of(engines, locals_), digits=2):>6} "
                  f"{show(local_lines):>17} {show(limit):>8} {show(ratio_of(engines, limits), digits=2):>13} "
                  f"{show(ratio_of(locals_, limits), digits=2):>14} {show(love):>10} "
                  f"{show(ratio_of(engines, loves), digits=2):>12} {show(median(hosts)):>8} "
                  f"{show(ratio_of(hosts, locals_), digits=2):>11}")

        print("\nHalf-transparent fills (frames per second; N = 10,000 at alpha 128, 800x600)")
        blended, loves = [], []
        for _ in range(REPEATS):
            blended.append(bench_value("fill-alpha", 10000, SECONDS, key="fps"))
            loves.append(love_fps(10000, "alpha"))
        versus = [e / l for e, l in zip(blended, loves) if e and l]
        print(f"  in-process {show(median(blended))}, LOVE 11.4 {show(median(loves))}, "
              f"in-process/LOVE {show(median(versus) if versus else None, digits=2)}")

        images = Path(tempfile.mkdtemp(prefix="vantorel-bench-images-"))
        write_images(images)
        print("\nSprites (frames per second; an 800x600 background + N 32x32 sprites of one sheet, 800x600)")
        print(f"{'N':>6} {'engine+peer':>12} {'in-process':>11} {'LOVE 11.4':>10} {'engine/LOVE':>12} {'in-proc/LOVE':>13}")
        for count in SPRITE_COUNTS:
            engines, locals_, loves = [], [], []
            for _ in range(REPEATS):
                engines.append(engine_fps(count, images))
                locals_.append(bench_value("sprites", count, SECONDS, images, key="fps"))
                loves.append(love_fps(count, "sprites", images))

            def ratio_of(tops, bottoms):
                ratios = [t / b for t, b in zip(tops, bottoms) if t and b]
                return median(ratios) if ratios else None
            print(f"{count:>6} {show(median(engines)):>12} {show(median(locals_)):>11} {show(median(loves)):>10} "
                  f"{show(ratio_of(engines, loves), digits=2):>12} {show(ratio_of(locals_, loves), digits=2):>13}")

        print("\nDecoding a 1024x1024 PNG once (the image store: read, header, decode, premultiply; median of 5)")
        decodes, peaks = [], []
        for _ in range(5):
            decodes.append(bench_value("decode", images / "photo.png", key="decode_ms"))
            peaks.append(bench_value("decode", images / "photo.png", key="peak_growth_kib"))
        print(f"  {show(median(decodes), ' ms', 2)}, peak resident size +{show(median(peaks), ' KiB', 0)} "
              f"(the pixels alone: 4096 KiB), file {(images / 'photo.png').stat().st_size // 1024} KiB")
        shutil.rmtree(images, True)

        print("\nText (frames per second; 1,000 lines of 20 characters at size 16..24, 800x600)")
        texts, loves = [], []
        for _ in range(REPEATS):
            texts.append(bench_value("text", 1000, SECONDS, key="fps"))
            loves.append(love_fps(1000, "text"))
        versus = [e / l for e, l in zip(texts, loves) if e and l]
        print(f"  in-process {show(median(texts))}, LOVE 11.4 {show(median(loves))}, "
              f"in-process/LOVE {show(median(versus) if versus else None, digits=2)}")

        print("\nDrawing path")
        print(f"  empty frame, SDL framebuffer acceleration on : {show(bench_value('present', 'on', 2, key='ms_per_frame'), ' ms', 3)}")
        print(f"  empty frame, SDL framebuffer acceleration off: {show(bench_value('present', 'off', 2, key='ms_per_frame'), ' ms', 3)}")
        for method in ("loop", "wide", "blend", "sdl_fillrect", "pixman_fill"):
            print(f"  one scene rectangle, {method:<13}: {show(fill_value(method), ' us', 3)}")

        print("\nRound trip FRAME -> END_FRAME (median of 5000)")
        output = subprocess.run([str(BENCH), "roundtrip", "5000"], capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, DOTNET_ROOT=str(PEER_ROOT))).stdout.split()
        engine_us = float(output[output.index("engine_median_us") + 1]) if "engine_median_us" in output else None
        pipe_us = float(output[output.index("pipe_median_us") + 1]) if "pipe_median_us" in output else None
        print(f"  engine {show(engine_us, ' us', 2)}, blocking pipe ping-pong {show(pipe_us, ' us', 2)}, "
              f"ratio {show(engine_us / pipe_us if engine_us and pipe_us else None, digits=2)}")

        print("\nKey to screen (ms from an XTest key press to the first pixel of what the game draws for it;")
        print("  800x600, presses at random phases of the frame, median and 90th percentile of 200)")
        for count in (0, 1000, 10000):
            figures = key_latency(count)
            print(f"  N = {count:>6}: " + ("n/a" if not figures else f"median {figures[0]:.2f} ms, p90 {figures[1]:.2f} ms"))

        print("\nMemory (engine resident size, N = 1000)")
        sizes = memory()
        if sizes:
            print(f"  after 100 frames {sizes[0]} KiB, after 10,000 frames {sizes[1]} KiB, "
                  f"after 100,000 frames {sizes[2]} KiB, growth from 10,000 on {sizes[2] - sizes[1]} KiB")
        else:
            print("  n/a")
    finally:
        if server:
            server.kill()


_fill_cache = {}


def fill_value(method):
    if not _fill_cache:
        output = subprocess.run([str(BENCH), "fill", "10000", "50"], capture_output=True, text=True,
                                timeout=120).stdout
        for line in output.splitlines():
            words = line.split()
            if len(words) == 3:
                _fill_cache[words[0]] = float(words[2])
    return _fill_cache.get(method)


if __name__ == "__main__":
    main()
