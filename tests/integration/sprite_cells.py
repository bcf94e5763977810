"""One cell of a sprite sheet drawn by SPRITE lines at fractional places and
scales, for the engine tests of both backends: the sheet (3 x 3 cells of
6 x 6, the middle one a pattern of its own, every neighbour one colour with
blue 0), the lines, and the pixels a screenshot must show."""

import math
import struct
import zlib

CELL = 6
SHEET_SIZE = 3 * CELL
CELL_X = CELL_Y = CELL     # the middle cell
# The neighbours by row and column; [1][1] is the cell itself.
NEIGHBOURS = [[(255, 0, 0), (255, 128, 0), (255, 255, 0)],
              [(0, 255, 0), None, (0, 64, 0)],
              [(128, 0, 0), (64, 0, 0), (192, 192, 0)]]
MARK = (30, 2, 5, 5)       # a green rectangle drawn after the sprites
MARK_COLOUR = (0, 255, 0)


def cell_pixel(i, j):
    """Pixel (i, j) of the cell: blue 255, every pixel told apart."""
    return (40 + 30 * i, 40 + 30 * j, 255)


def sheet_pixel(x, y):
    if x // CELL == 1 and y // CELL == 1:
        return cell_pixel(x - CELL_X, y - CELL_Y)
    return NEIGHBOURS[y // CELL][x // CELL]


def sheet_png():
    """The sheet as an 8-bit RGBA PNG, every pixel opaque."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(sheet_pixel(x, y) + (255,)) for x in range(SHEET_SIZE))
                   for y in range(SHEET_SIZE))
    header = struct.pack(">IIBBBBB", SHEET_SIZE, SHEET_SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def f32(value):
    """The value as the engine holds it: a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


# (x, y, scale) of each drawn cell, one to a 40 x 40 slot of a 160 x 120
# window: the first partly off its top-left corner, the rest moved by
# fractions either way from (8, 8) in their slot.
PLACES = [(-0.75, -0.25, 2), (8.75, 8, 1), (8.99, 8, 1), (8, 8.75, 1), (8.99, 8.99, 1),
          (7.75, 7.25, 1), (8.75, 8.75, 4), (8.99, 8.5, 4), (8.25, 8.99, 1.5), (8.75, 8.25, 0.5),
          (8.5, 8.99, 2.5), (8.99, 8.99, 1.3)]


def sprites():
    """(x, y, w, h) of each drawn cell in window pixels, as 32-bit floats."""
    out = []
    for slot, (x, y, scale) in enumerate(PLACES):
        left, top = (slot % 4) * 40, (slot // 4) * 40
        size = f32(CELL * scale)
        out.append((f32(left + x), f32(top + y), size, size))
    return out


def lines(image_id):
    """The SPRITE lines of every cell, then the mark."""
    out = [f"SPRITE|{image_id}|{CELL_X}|{CELL_Y}|{CELL}|{CELL}|{x!r}|{y!r}|{w!r}|{h!r}|255|255|255|255"
           for x, y, w, h in sprites()]
    out.append("RECT|%d|%d|%d|%d|%d|%d|%d" % (MARK + MARK_COLOUR))
    return out


def drawn(shot, pixel):
    """True once the screenshot shows the mark, drawn after every cell."""
    return pixel(shot, MARK[0] + 1, MARK[1] + 1) == MARK_COLOUR


def expected(x, y, background):
    """What window pixel (x, y) shows: the cell's pixel when its centre is inside
    a drawn cell's rectangle (floor((centre - x) * 6 / w) from the cell's corner),
    else the mark or the background."""
    cx, cy = x + 0.5, y + 0.5
    for left, top, w, h in sprites():
        if left <= cx < left + w and top <= cy < top + h:
            i = min(max(math.floor((cx - left) * CELL / w), 0), CELL - 1)
            j = min(max(math.floor((cy - top) * CELL / h), 0), CELL - 1)
            return cell_pixel(i, j)
    if MARK[0] <= x < MARK[0] + MARK[2] and MARK[1] <= y < MARK[1] + MARK[3]:
        return MARK_COLOUR
    return background


def wrong_pixels(shot, pixel, background, width=160, height=120):
    """The pixels that differ from expected(), as (x, y, got, wanted, a neighbour's colour)."""
    wrong = []
    for y in range(height):
        for x in range(width):
            got, want = pixel(shot, x, y), expected(x, y, background)
            if got != want:
                neighbour = any(got == colour for row in NEIGHBOURS for colour in row if colour)
                wrong.append((x, y, got, want, neighbour))
    return wrong
