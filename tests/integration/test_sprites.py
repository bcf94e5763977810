"""SpriteGame end to end: the real dotnet, the real script host and the built
sample, drawing from its sprite sheet through the engine. The screenshot must
show the sheet's own pixels where the game draws them: tiles at twice their
size, the walker at three times, its black half-transparent shadow, the coin
icon tinted grey; the walker moves with the keys. Needs the C# side built
(make build does it). Runs under the display-wide lock of the key tests."""

import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

from harness import EngineTest, Run, pixel, screenshot, unique_title, wait_until

REPO = Path(__file__).resolve().parents[2]
SAMPLE = REPO / "samples" / "SpriteGame"
SCRIPT_HOST = REPO / "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"

sys.path.insert(0, str(SAMPLE))
import make_sheet  # noqa: E402  (the sample's own drawing of its sheet)

CELL = make_sheet.CELL
WALKER = (296, 216)      # (640 - 48) / 2, (480 - 32 - 48) / 2: the middle of the field
WALKER_SCALE = 3
SHADOW = (WALKER[0] + 6, WALKER[1] + 8)
SHADOW_ALPHA = 96
ICON = (8, 408)          # the coin icon, tinted grey until a coin is taken
GREY = 128
COIN = (480, 120)        # the first coin place


class Workspace:
    """A copy of the built sample and its sheet under a unique title, run from
    the repository root so the engine finds the real script host there."""

    def __init__(self, test):
        built = SAMPLE / "bin" / "Debug" / "net8.0" / "SpriteGame.dll"
        if not built.exists() or not SCRIPT_HOST.exists():
            test.fail("SpriteGame or the script host is not built; run make build first")
        self.root = Path(tempfile.mkdtemp(prefix="vantorel-sprites-"))
        test.addCleanup(shutil.rmtree, self.root, True)
        self.title = unique_title("SpriteGame")
        self.game = self.root / "SpriteGame"
        shutil.copytree(SAMPLE / "bin", self.game / "bin")
        shutil.copy(SAMPLE / "sheet.png", self.game / "sheet.png")
        text = (SAMPLE / "project.json").read_text()
        original_title = text.split('"title"', 1)[1].split('"')[1]
        (self.game / "project.json").write_text(text.replace(original_title, self.title, 1))
        self.peer_log = self.root / "unused.log"


def source(cell_x, cell_y, x, y, scale):
    """The sheet pixel that window pixel (x, y) shows of the cell drawn at scale from (0, 0)."""
    return make_sheet.sheet_pixel(cell_x * CELL + int((x + 0.5) / scale), cell_y * CELL + int((y + 0.5) / scale))


def grass_at(x, y):
    """The field under window pixel (x, y): the grass cell tiled at twice its size."""
    return make_sheet.sheet_pixel(int((x % 32 + 0.5) / 2), CELL + int((y % 32 + 0.5) / 2))[:3]


def close(actual, expected, slack):
    return all(abs(a - e) <= slack for a, e in zip(actual, expected))


class SheetFile(unittest.TestCase):
    def test_the_committed_sheet_is_what_make_sheet_draws(self):
        data = (SAMPLE / "sheet.png").read_bytes()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(data[16:24], (64).to_bytes(4, "big") + (32).to_bytes(4, "big"))
        idat = data.index(b"IDAT")
        length = int.from_bytes(data[idat - 4:idat], "big")
        rows = zlib.decompress(data[idat + 4:idat + 4 + length])
        expected = b"".join(b"\0" + b"".join(bytes(make_sheet.sheet_pixel(x, y)) for x in range(64)) for y in range(32))
        self.assertEqual(rows, expected, "sheet.png is stale: run python3 samples/SpriteGame/make_sheet.py")


class SpriteGame(EngineTest):
    def start(self):
        run = Run(self, Workspace(self), env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output("SpriteGame started: the sheet is 64x32")
        return run, window

    def walker_drawn(self, window):
        """A screenshot once the walker's middle shows its body colour, else None."""
        shot = screenshot(window)
        middle = (WALKER[0] + 24, WALKER[1] + 24)
        return shot if pixel(shot, *middle) == make_sheet.BODY[:3] else None

    def test_sheet_pixels_scaled_tinted_and_blended_where_the_game_draws_them(self):
        run, window = self.start()
        shot = wait_until(lambda: self.walker_drawn(window), 20)
        self.assertIsNotNone(shot, "the walker never showed\n" + run.output())

        wrong = []

        def expect(x, y, colour, slack=0, what=""):
            got = pixel(shot, x, y)
            if not close(got, colour, slack):
                wrong.append(f"{what} ({x}, {y}): {got} != {colour}")

        # Two grass tiles and two bricks, away from everything else, pixel by pixel.
        for left, top in ((384, 288), (0, 128)):
            for y in range(top, top + 32):
                for x in range(left, left + 32):
                    expect(x, y, source(0, 1, x - left, y - top, 2)[:3], what="grass")
        for left in (576, 608):
            for y in range(448, 480):
                for x in range(left, left + 32):
                    expect(x, y, source(1, 1, x - left, y - 448, 2)[:3], what="brick")

        # The walker's opaque pixels, frame 0 at three times its size.
        opaque = 0
        for y in range(48):
            for x in range(48):
                colour = source(0, 0, x, y, WALKER_SCALE)
                if colour[3] == 255:
                    opaque += 1
                    expect(WALKER[0] + x, WALKER[1] + y, colour[:3], what="walker")
        self.assertGreater(opaque, 1000)

        # The shadow where the walker leaves it bare: black at 96, over the grass.
        shaded = 0
        for y in range(48):
            for x in range(48):
                wx, wy = SHADOW[0] + x - WALKER[0], SHADOW[1] + y - WALKER[1]
                covered = 0 <= wx < 48 and 0 <= wy < 48 and source(0, 0, wx, wy, WALKER_SCALE)[3] != 0
                if source(0, 0, x, y, WALKER_SCALE)[3] == 255 and not covered:
                    shaded += 1
                    ground = grass_at(SHADOW[0] + x, SHADOW[1] + y)
                    expect(SHADOW[0] + x, SHADOW[1] + y, tuple(d * (255 - SHADOW_ALPHA) / 255 for d in ground), 2, "shadow")
        self.assertGreater(shaded, 100)

        # The coin as it is, and the icon's coin multiplied by the grey tint; their corners show the grass.
        for y in range(32):
            for x in range(32):
                colour = source(2, 1, x, y, 2)
                if colour[3] == 255:
                    expect(COIN[0] + x, COIN[1] + y, colour[:3], what="coin")
                    expect(ICON[0] + x, ICON[1] + y, tuple(c * GREY / 255 for c in colour[:3]), 1, "icon")
                elif colour[3] == 0:
                    expect(COIN[0] + x, COIN[1] + y, grass_at(COIN[0] + x, COIN[1] + y), what="coin corner")
        self.assertEqual(wrong[:20], [], f"{len(wrong)} pixels differ\n" + run.output())

        # Right moves the walker along x.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "Right"], timeout=20)
        # Held until the walker has moved: a press shorter than a stalled frame is never seen.
        subprocess.run(["xdotool", "keydown", "Right"], check=True, timeout=20)
        moved = wait_until(lambda: (lambda left: left if left and left > WALKER[0] + 20 else None)(
            self.walker_left(screenshot(window))), 10)
        subprocess.run(["xdotool", "keyup", "Right"], check=True, timeout=20)
        self.assertIsNotNone(moved, "the walker did not move right\n" + run.output())

        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertNotIn("Cannot load image", run.output())
        self.assertEqual(run.stderr(), "")
        self.assertRegex(run.stdout(), r"\[Info\] SpriteGame finished with \d+ coins\.\n$")

    @staticmethod
    def walker_left(shot):
        """The leftmost column of the walker's body colour on its row of the window, or None."""
        width, _, rgb = shot
        y = WALKER[1] + 24
        row = rgb[y * width * 3:(y + 1) * width * 3]
        target = bytes(make_sheet.BODY[:3])
        at = row.find(target)
        while at != -1 and at % 3:
            at = row.find(target, at + 1)
        return at // 3 if at != -1 else None


if __name__ == "__main__":
    unittest.main()
