"""vantorel.exe under Wine with a peer that takes up images: a PNG the test
writes is loaded by IMAGE (the file read and decoded by the Windows build)
and drawn by SPRITE lines into the DIB back buffer, scaled, cut from a sheet
and blended; a sheet cell at fractional places and scales shows only its own
pixels; a missing file and a tiny file claiming a huge size are one error line
each, and the frames go on."""

import struct
import subprocess
import sys
import unittest
import zlib
from pathlib import Path

from wine_harness import BACKGROUND, Run, WineTest, Workspace, pixel, wait_for_shot

import sprite_cells  # noqa: E402  (beside the Linux harness, on the path wine_harness sets)

CORNER = ("1640", "800")


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


PATTERN = [[(x * 60, y * 60, 255 - x * 40, 255) for x in range(4)] for y in range(4)]
SHEET = [[(255, 0, 0, 255), (255, 255, 255, 128)]]


class ImagesUnderWine(WineTest):
    def test_sprites_of_a_loaded_png_and_one_line_per_bad_file(self):
        workspace = Workspace(self, width=160, height=120)
        (workspace.game / "art").mkdir()
        (workspace.game / "art" / "pattern.png").write_bytes(png(4, 4, PATTERN))
        (workspace.game / "sheet.png").write_bytes(png(2, 1, SHEET))
        (workspace.game / "huge.png").write_bytes(png(60000, 60000, []))
        loads = "\n".join(["PROTOCOL|2|image", "IMAGE|1|art/pattern.png", "IMAGE|2|sheet.png",
                           "IMAGE|3|missing.png", "IMAGE|4|huge.png", "IMAGE|5|art"])
        lines = "\n".join([
            "SPRITE|1|0|0|4|4|8|8|32|32|255|255|255|255",
            "RECT|60|0|40|40|0|0|200",
            "SPRITE|2|0|0|1|1|60|0|20|20|255|255|255|255",
            "SPRITE|2|1|0|1|1|80|0|20|20|255|255|255|255",
            "SPRITE|3|0|0|1|1|0|60|20|20|255|255|255|255",
        ])
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": loads, "PEER_LINES": lines})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        shot = wait_for_shot(window, lambda s: pixel(s, 70, 10) == (255, 0, 0), 20)
        self.assertIsNotNone(shot, run.output())
        for y in range(4):
            for x in range(4):
                self.assertEqual(pixel(shot, 8 + x * 8 + 3, 8 + y * 8 + 3), PATTERN[y][x][:3], (x, y))
        self.assertEqual(pixel(shot, 7, 8), BACKGROUND)
        got = pixel(shot, 90, 10)
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(got, (128, 128, 228))), got)
        self.assertEqual(pixel(shot, 10, 70), BACKGROUND)
        run.wait_for_frames(len(run.frames()) + 3)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assert_error_lines(run, [
            'Cannot load image "missing.png": not found.',
            'Cannot load image "huge.png": too large (60000x60000, the limit is 8192x8192).',
            'Cannot load image "art": not a file.',
        ])

    def test_a_sheet_cell_shows_only_its_own_pixels_at_fractions_and_scales(self):
        workspace = Workspace(self, width=160, height=120)
        (workspace.game / "cells.png").write_bytes(sprite_cells.sheet_png())
        loads = "\n".join(["PROTOCOL|2|image", "IMAGE|1|cells.png"])
        run = Run(self, workspace,
                  peer_env={"PEER_PROTOCOL_LINE": loads, "PEER_LINES": "\n".join(sprite_cells.lines(1))})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        shot = wait_for_shot(window, lambda s: sprite_cells.drawn(s, pixel), 20)
        self.assertIsNotNone(shot, run.output())
        wrong = sprite_cells.wrong_pixels(shot, pixel, BACKGROUND)
        self.assertEqual(wrong[:5], [], f"{len(wrong)} wrong pixels, "
                         f"{sum(1 for w in wrong if w[4])} of a neighbouring cell")
        self.assertEqual(run.close_and_wait(), 0, run.output())


if __name__ == "__main__":
    unittest.main()
