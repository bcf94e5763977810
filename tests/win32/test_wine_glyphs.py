"""Text drawn by the Win32 renderer under Wine, seen on the X screen: the probe
(vantorel_win32_probe.exe) draws lines each frame, and a screenshot shows the
glyphs inside their box, blended over what is under them. And the probe's
report of the font GDI gave and of vsync."""

import subprocess
import unittest

from test_wine_window import PROBE, Probe
from wine_harness import WineTest
from harness import BACKGROUND, pixel, screenshot

WHITE = (255, 255, 255)


def font_report():
    out = subprocess.run(["wine", str(PROBE), "--title-hex", "666f6e742d7265706f7274", "--font"],
                         capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    return [line.rstrip("\r").split("|") for line in out.splitlines() if "|" in line]


class GlyphsOnScreen(WineTest):
    def shot_of(self, lines, width=240, height=80):
        probe = Probe(self, width=width, height=height, texts=lines)
        window = probe.find_window()
        probe.frames_after(lambda: None)
        return screenshot(window)

    def test_glyphs_stay_in_their_box_and_blend(self):
        # x, y, size, r, g, b, a, text; the box of each line is known from its
        # row band (the lines do not overlap) and its start.
        lines = [(6.5, 4.0, 24, 255, 255, 255, 255, "Wine Glyphs gy"),
                 (10.0, 40.0, 30, 255, 255, 255, 128, "Half WM")]
        width, height, _ = shot = self.shot_of(lines)
        changed = [(x, y) for y in range(height) for x in range(width) if pixel(shot, x, y) != BACKGROUND]
        bands = [(int(line[1]), int(line[1] + line[2]), int(line[0])) for line in lines]
        for top, bottom, left in bands:
            inside = [p for p in changed if top <= p[1] < bottom]
            self.assertGreater(len(inside), 50)
            self.assertTrue(all(p[0] >= left for p in inside), inside[:5])
        self.assertEqual([p for p in changed if not any(t <= p[1] < b for t, b, _ in bands)], [])
        # Fully covered pixels of the opaque line are white; the half-transparent
        # line never reaches white, and its most covered pixels are the blend.
        self.assertIn(WHITE, [pixel(shot, x, y) for x, y in changed if y < 28])
        half = [pixel(shot, x, y) for x, y in changed if y >= 40]
        self.assertNotIn(WHITE, half)
        expected = tuple((255 * 128 + c * 127 + 127) // 255 for c in BACKGROUND)
        brightest = max(half, key=sum)
        for got, want in zip(brightest, expected):
            self.assertLessEqual(abs(got - want), 1, (brightest, expected))

    def test_the_font_report(self):
        report = font_report()
        font = [line for line in report if line[0] == "FONT"]
        self.assertEqual(len(font), 1, report)
        _, fallback, count, name = font[0]
        self.assertTrue(name)
        self.assertGreaterEqual(int(count), 200)
        self.assertLess(int(fallback), 65535)
        advances = {int(line[1]): int(line[2]) for line in report if line[0] == "ADVANCE"}
        self.assertGreater(advances[ord("W")], advances[ord("i")])
        vsync = [line for line in report if line[0] == "VSYNC"]
        self.assertIn(vsync, [[["VSYNC", "0"]], [["VSYNC", "1"]]], report)


if __name__ == "__main__":
    unittest.main()
