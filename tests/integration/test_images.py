"""Images through the engine, against the peer: a PNG the test writes is
loaded by IMAGE and drawn by SPRITE lines (scaled, a cell of a sheet, tinted,
in order with rectangles); a sheet cell at fractional places and scales shows
only its own pixels; a file that cannot be used is one error line and the
frames go on; a host that did not take up images gets its lines logged
as other lines and nothing drawn."""

import struct
import subprocess
import unittest
import zlib

import sprite_cells
from harness import BACKGROUND, EngineTest, Run, Workspace, pixel, screenshot, wait_for_shot, wait_until

CORNER = ("1640", "800")


def png(width, height, rows):
    """An 8-bit RGBA PNG; rows is a list of height lists of width (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


# A 4 x 4 pattern of distinct opaque colours, and a 2 x 1 sheet of one red and
# one half-transparent white cell.
PATTERN = [[(x * 60, y * 60, 255 - x * 40, 255) for x in range(4)] for y in range(4)]
SHEET = [[(255, 0, 0, 255), (255, 255, 255, 128)]]


def near(a, b):
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


class Images(EngineTest):
    def start(self, answer, lines, **workspace_args):
        workspace = Workspace(self, width=160, height=120, **workspace_args)
        (workspace.game / "art").mkdir()
        (workspace.game / "art" / "pattern.png").write_bytes(png(4, 4, PATTERN))
        (workspace.game / "sheet.png").write_bytes(png(2, 1, SHEET))
        (workspace.game / "cells.png").write_bytes(sprite_cells.sheet_png())
        # A few dozen bytes that claim 60000 x 60000 pixels.
        (workspace.game / "huge.png").write_bytes(png(60000, 60000, []))
        (workspace.game / "broken.png").write_bytes(png(4, 4, PATTERN)[:40])
        env = {"PEER_LINES": lines}
        if answer is not None:
            env["PEER_PROTOCOL_LINE"] = answer
        run = Run(self, workspace, peer_env=env)
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        return run

    def test_sprites_draw_loaded_images_and_bad_files_are_one_line_each(self):
        # Loaded once, before READY; drawn every frame.
        loads = "\n".join(["PROTOCOL|2|image", "IMAGE|1|art/pattern.png", "IMAGE|2|sheet.png",
                           "IMAGE|3|missing.png", "IMAGE|4|huge.png", "IMAGE|5|broken.png", "IMAGE|6|art"])
        lines = "\n".join([
            "SPRITE|1|0|0|4|4|8|8|32|32|255|255|255|255",       # the pattern x8 at (8, 8)
            "RECT|60|0|40|40|0|0|200",                          # blue under the sheet's cells
            "SPRITE|2|0|0|1|1|60|0|20|20|255|255|255|255",      # red cell
            "SPRITE|2|1|0|1|1|80|0|20|20|255|255|255|255",      # half-white cell over blue
            "SPRITE|2|0|0|1|1|60|20|20|20|0|255|255|255",       # red cell tinted to nothing red: black
            "SPRITE|1|0|0|4|4|110|0|40|40|255|255|255|255",
            "RECT|120|10|10|10|0|255|0",                        # a rectangle after a sprite covers it
            "SPRITE|3|0|0|1|1|0|60|20|20|255|255|255|255",      # ids that failed draw nothing
            "SPRITE|4|0|0|1|1|0|60|20|20|255|255|255|255",
            "SPRITE|9|0|0|1|1|0|60|20|20|255|255|255|255",      # never loaded
        ])
        run = self.start(loads, lines)
        run.wait_for_frames(5)

        def drawn():
            shot = screenshot(run.window)
            return shot if pixel(shot, 125, 15) == (0, 255, 0) else None
        shot = wait_until(drawn, 20, 0.1)
        self.assertIsNotNone(shot, run.output())
        for y in range(4):
            for x in range(4):
                for dx, dy in ((0, 0), (7, 7)):
                    self.assertEqual(pixel(shot, 8 + x * 8 + dx, 8 + y * 8 + dy), PATTERN[y][x][:3], (x, y, dx, dy))
        self.assertEqual(pixel(shot, 7, 8), BACKGROUND)
        self.assertEqual(pixel(shot, 40, 40), BACKGROUND)
        self.assertEqual(pixel(shot, 70, 10), (255, 0, 0))
        self.assertTrue(near(pixel(shot, 90, 10), (128, 128, 228)), pixel(shot, 90, 10))
        self.assertEqual(pixel(shot, 70, 30), (0, 0, 0))
        self.assertEqual(pixel(shot, 111, 1), PATTERN[0][0][:3])
        self.assertEqual(pixel(shot, 10, 70), BACKGROUND)

        run.wait_for_frames(len(run.frames()) + 5)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assert_error_lines(run, [
            'Cannot load image "missing.png": not found.',
            'Cannot load image "huge.png": too large (60000x60000, the limit is 8192x8192).',
            'Cannot load image "broken.png": not an image.',
            'Cannot load image "art": not a file.',
        ])

    def test_a_sheet_cell_shows_only_its_own_pixels_at_fractions_and_scales(self):
        loads = "\n".join(["PROTOCOL|2|image", "IMAGE|1|cells.png"])
        run = self.start(loads, "\n".join(sprite_cells.lines(1)))
        shot = wait_for_shot(run.window, lambda s: sprite_cells.drawn(s, pixel), 20)
        self.assertIsNotNone(shot, run.output())
        wrong = sprite_cells.wrong_pixels(shot, pixel, BACKGROUND)
        self.assertEqual(wrong[:5], [], f"{len(wrong)} wrong pixels, "
                         f"{sum(1 for w in wrong if w[4])} of a neighbouring cell")
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_host_without_images_gets_its_lines_logged_and_nothing_drawn(self):
        lines = "IMAGE|1|sheet.png\nSPRITE|1|0|0|1|1|0|0|40|40|255|255|255|255"
        for name, answer in [("a base host", None), ("images not taken up", "PROTOCOL|2|alpha")]:
            with self.subTest(name):
                run = self.start(answer, lines)
                run.wait_for_frames(3)
                shot = screenshot(run.window)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertEqual(pixel(shot, 10, 10), BACKGROUND)
                self.assertIn("[Info] [ScriptHost] IMAGE|1|sheet.png\n", run.stdout())
                self.assertIn("[Info] [ScriptHost] SPRITE|1|0|0|1|1|0|0|40|40|255|255|255|255\n", run.stdout())
                self.assertEqual(run.stderr(), "")


if __name__ == "__main__":
    unittest.main()
