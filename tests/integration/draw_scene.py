"""One frame of every draw line kind, and the pixels it must give: shared by
the peer test under Xvfb and the same scene under Wine."""

import struct
import zlib

DARK = (0, 0, 40)
RED, GREEN, YELLOW, WHITE, MAGENTA = (255, 0, 0), (0, 255, 0), (255, 255, 0), (255, 255, 255), (255, 0, 255)

# A 4 x 4 pattern of distinct opaque colours.
PATTERN = [[(x * 60, y * 60, 255 - x * 40, 255) for x in range(4)] for y in range(4)]


def png(width, height, rows):
    """An 8-bit RGBA PNG; rows is a list of height lists of width (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


ANSWER = "\n".join(["PROTOCOL|2|alpha,text,image,draw", "IMAGE|1|pattern.png"])

LINES = "\n".join([
    "RECT|0|0|10|10|255|0|0",                          # hidden by the opaque CLEAR
    "CLEAR|0|0|40|255",
    "ANTIALIAS|0",
    "LINE|10|20.5|60|20.5|1|255|0|0|255",              # exactly row 20, columns 10..59
    "CIRCLE|100|40|15|0|0|255|0|255",                  # the pixels whose centres are within 15 of (100, 40)
    "POLYGON|0|255|255|0|255|130,10,190,10,130,70",    # a right triangle
    "CLIP|10|80|20|20",
    "RECT|0|70|100|50|255|255|255",                    # only columns 10..29 of rows 80..99 show it
    "CLIP|",
    "BLEND|add",
    "FILL|40|80|20|20|100|0|0|255",                    # added to the dark blue
    "BLEND|alpha",
    "SPRITE_EX|1|0|0|4|4|100|110|1.5707964|8|8|2|2|255|255|255|255",  # a quarter turn clockwise, 8x, about its middle
    "TRANSFORM|0|1|-1|0|170|100",                      # a quarter turn, then to (170, 100)
    "RECT|0|0|20|10|255|0|255",                        # columns 160..169, rows 100..119
    "TRANSFORM|1|0|0|1|0|0",
    "SPRITE|1|0|0|4|4|10.3|120.6|4|4|255|255|255|255",
    "SPRITE_EX|1|0|0|4|4|30.3|120.6|0|1|1|0|0|255|255|255|255",  # the same as a SPRITE
    "CLIP|150|128|10|22",
    "TEXT|140|130|16|255|255|255|255|MMMMM",           # only columns 150..159 show it
    "CLIP|",
    "ANTIALIAS|1",
    "LINE|60|140|90|140|2|255|255|255|255",            # rows 139 and 140 fully, antialiased
])

EXPECTED = [
    ((5, 5), DARK), ((199, 149), DARK),
    ((10, 20), RED), ((59, 20), RED), ((9, 20), DARK), ((60, 20), DARK), ((30, 19), DARK), ((30, 21), DARK),
    ((100, 40), GREEN), ((100, 26), GREEN), ((100, 24), DARK), ((114, 40), GREEN), ((115, 40), DARK),
    ((135, 15), YELLOW), ((131, 66), YELLOW), ((132, 68), DARK), ((185, 65), DARK),
    ((10, 80), WHITE), ((29, 99), WHITE), ((9, 85), DARK), ((30, 85), DARK), ((15, 79), DARK), ((15, 100), DARK),
    ((50, 90), (100, 0, 40)), ((39, 90), DARK),
    ((88, 98), PATTERN[3][0][:3]), ((112, 122), PATTERN[0][3][:3]), ((112, 98), PATTERN[0][0][:3]),
    ((88, 122), PATTERN[3][3][:3]), ((83, 110), DARK), ((117, 110), DARK),
    ((165, 110), MAGENTA), ((160, 100), MAGENTA), ((169, 119), MAGENTA), ((159, 110), DARK), ((170, 110), DARK),
    ((165, 99), DARK), ((165, 120), DARK),
    ((75, 139), WHITE), ((75, 140), WHITE), ((75, 138), DARK), ((75, 141), DARK),
]

# SPRITE and its identity SPRITE_EX, 20 pixels apart: the same pixels.
SAME_AS_SPRITE = [((x, y), (x + 20, y)) for x in range(8, 18) for y in range(118, 128)]

PROBE = ((165, 110), MAGENTA)


def wrong_pixels(shot, pixel):
    outside = [(x, y) for y in range(128, 150) for x in list(range(136, 150)) + list(range(160, 200))]
    wrong = [f"text outside its clip at {xy}: {pixel(shot, *xy)}" for xy in outside if pixel(shot, *xy) != DARK][:5]
    if all(pixel(shot, x, y) == DARK for x in range(150, 160) for y in range(128, 150)):
        wrong.append("no text inside its clip")
    wrong += [f"{xy}: {pixel(shot, *xy)} != {colour}" for xy, colour in EXPECTED if pixel(shot, *xy) != colour]
    wrong += [f"{a} {pixel(shot, *a)} != {b} {pixel(shot, *b)}" for a, b in SAME_AS_SPRITE
              if pixel(shot, *a) != pixel(shot, *b)]
    return wrong
