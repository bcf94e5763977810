#!/usr/bin/env python3
"""Draws SpriteGame's sprite sheet, sheet.png, pixel by pixel: 64 by 32 pixels of
16 by 16 cells. Row 0: the walker's four frames. Row 1: grass, brick, coin, cloud.
Run it again after changing a cell: python3 make_sheet.py (writes sheet.png beside it).
The integration test reads the same pixels from here."""

import struct
import sys
import zlib
from pathlib import Path

CELL = 16
WIDTH, HEIGHT = 4 * CELL, 2 * CELL

CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 24, 16, 255)
BODY = (255, 140, 40, 255)
EYE = (255, 255, 255, 255)
PUPIL = (20, 20, 60, 255)
FOOT = (90, 50, 30, 255)
GRASS = (58, 140, 70, 255)
BLADE = (86, 176, 96, 255)
BRICK = (150, 70, 50, 255)
MORTAR = (200, 190, 170, 255)
GOLD = (250, 200, 40, 255)
SHINE = (255, 245, 190, 255)
RIM = (180, 120, 20, 255)
CLOUD = (255, 255, 255, 170)


def walker(frame, x, y):
    """The walker: a round-cornered body, two eyes, feet that step in four frames."""
    feet = [(4, 11), (5, 10), (4, 11), (3, 12)][frame]
    if y >= 13:
        # The feet: two 3-pixel boots that swing between frames.
        for foot in feet:
            if foot <= x < foot + 3 and y < 15:
                return FOOT
        return CLEAR
    if not (2 <= x <= 13 and 1 <= y <= 12):
        return CLEAR
    corner = (x in (2, 13)) and (y in (1, 12))
    if corner:
        return CLEAR
    if x in (2, 13) or y in (1, 12):
        return OUTLINE
    if y in (4, 5) and x in (5, 6, 9, 10):
        return PUPIL if (x in (6, 10)) == (frame % 2 == 0) else EYE
    return BODY


def grass(x, y):
    return BLADE if (x * 7 + y * 3) % 11 == 0 or (x + 2 * y) % 13 == 0 else GRASS


def brick(x, y):
    if y % 8 == 7:
        return MORTAR
    offset = 0 if y < 8 else 8
    return MORTAR if (x + offset) % 16 == 15 else BRICK


def coin(x, y):
    distance = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if distance > 6.5 ** 2:
        return CLEAR
    if distance > 5.2 ** 2:
        return RIM
    return SHINE if 4 <= x <= 5 and 4 <= y <= 7 else GOLD


def cloud(x, y):
    """Half-transparent: what is under it shows through."""
    blobs = ((5.5, 9.5, 4.5), (10, 8, 5), (8, 11, 4))
    inside = any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in blobs)
    return CLOUD if inside and y <= 14 else CLEAR


def sheet_pixel(x, y):
    """The RGBA value of the sheet at (x, y), straight (not premultiplied) alpha."""
    cell, cx, cy = x // CELL, x % CELL, y % CELL
    if y < CELL:
        return walker(cell, cx, cy)
    return (grass, brick, coin, cloud)[cell](cx, cy)


def png_bytes():
    rows = b"".join(b"\0" + b"".join(bytes(sheet_pixel(x, y)) for x in range(WIDTH)) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("sheet.png")
    target.write_bytes(png_bytes())
    print(f"wrote {target} ({WIDTH}x{HEIGHT})")
