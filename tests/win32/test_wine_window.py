"""The Win32 window and renderer under Wine with real X input: the probe
(vantorel_win32_probe.exe) runs the window in a frame loop and writes what each
frame takes from the mouse input; xdotool moves, clicks, scrolls, types and
resizes; a screenshot checks opacity. (The repaint of an uncovered window is
tested in WindowTest.cpp: Wine repaints an uncovered X window from its own copy
of the window's image, without a WM_PAINT, so a screenshot cannot tell.)"""

import subprocess
import threading
import time
import unittest

from wine_harness import BACKGROUND, BUILD, pixel, screenshot, unique_title, wait_for_shot, wait_until

PROBE = BUILD / "bin" / "vantorel_win32_probe.exe"
WINDOW_WAIT = 40.0


def blend(source, destination, alpha):
    return (source * alpha + destination * (255 - alpha) + 127) // 255


def blend_colour(source, destination, alpha):
    return tuple(blend(s, d, alpha) for s, d in zip(source, destination))


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=20)


class Frame:
    """One INPUT line of the probe."""

    def __init__(self, line):
        fields = line.split("|", 7)
        self.x, self.y = float(fields[1]), float(fields[2])
        self.buttons, self.wheel = int(fields[3]), int(fields[4])
        self.width, self.height = int(fields[5]), int(fields[6])
        self.text = fields[7]

    def __repr__(self):
        return f"({self.x:g},{self.y:g} b{self.buttons} w{self.wheel} {self.width}x{self.height} {self.text!r})"


class Probe:
    def __init__(self, test, width=200, height=100, frame_ms=10, background=BACKGROUND, fills=(), retitle=None,
                 texts=()):
        self.test = test
        self.title = unique_title(test.id().split(".")[-1])
        args = ["wine", str(PROBE), "--title-hex", self.title.encode().hex(), "--size", str(width), str(height),
                "--frame-ms", str(frame_ms), "--background", ",".join(map(str, background)), "--seconds", "150"]
        if fills:
            args += ["--fills", ";".join(",".join(map(str, fill)) for fill in fills)]
        if retitle is not None:
            args += ["--retitle-hex", retitle.encode().hex()]
        if texts:  # (x, y, size, r, g, b, a, text)
            args += ["--texts", ";".join(",".join(map(str, t[:7])) + "," + t[7].encode().hex() for t in texts)]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL)
        test.addCleanup(self.kill)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.window = None

    def _read(self):
        for raw in self.process.stdout:
            self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()

    def frames(self):
        return [Frame(line) for line in list(self.lines) if line.startswith("INPUT|")]

    def find_window(self, search_title=None):
        def search():
            if self.process.poll() is not None:
                return None
            result = subprocess.run(["xdotool", "search", "--name", "^" + (search_title or self.title) + "$"],
                                    capture_output=True, text=True, timeout=10)
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.window = wait_until(search, WINDOW_WAIT)
        if not self.window:
            self.test.fail(f"no probe window titled {self.title}")
        wait_until(lambda: self.frames(), WINDOW_WAIT)
        return self.window

    def frames_after(self, action, settle=0.4):
        """The frames that began after action ran, once settle seconds passed."""
        start = len(self.frames())
        action()
        count = len(self.frames())
        # two more frames at least, so every event of the action was pumped
        wait_until(lambda: len(self.frames()) >= count + 2, 10)
        time.sleep(settle)
        return self.frames()[start:]

    def move_to(self, x, y):
        xdotool("windowmove", "--sync", self.window, x, y)
        wait_until(lambda: self.geometry()[:2] == (x, y), 10)

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], capture_output=True,
                             text=True, timeout=10).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class ProbeTest(unittest.TestCase):
    def setUp(self):
        if not PROBE.is_file():
            self.fail(f"no {PROBE}; run scripts/windows.sh (VANTOREL_WIN_BUILD)")


class Drawing(ProbeTest):
    def test_fills_with_opacity_blend_with_the_colour_under_them(self):
        under = (10, 20, 250)
        red, green, white = (250, 10, 20), (0, 200, 100), (255, 255, 255)
        fills = [
            (0, 0, 200, 100, *under, 255),
            (10, 10, 30, 30, *red, 128),
            (50, 10, 30, 30, *green, 1),
            (90, 10, 30, 30, *green, 254),
            (130, 10, 30, 30, *white, 0),
            (170, 10, 30, 30, *white, 255),
            (25, 25, 30, 30, *green, 64),  # over the red fill's corner and the blue
        ]
        probe = Probe(self, fills=fills)
        window = probe.find_window()
        first_red = blend_colour(red, under, 128)
        expected = [
            ((15, 15), first_red), ((60, 15), blend_colour(green, under, 1)),
            ((100, 15), blend_colour(green, under, 254)), ((140, 15), under), ((180, 15), white),
            ((30, 30), blend_colour(green, first_red, 64)), ((50, 50), blend_colour(green, under, 64)),
            ((5, 5), under), ((199, 99), under),
        ]

        def matches(shot):
            return all(max(abs(a - b) for a, b in zip(pixel(shot, x, y), colour)) <= 1 for (x, y), colour in expected)
        shot = wait_for_shot(window, matches, 20)
        if not shot:
            shot = screenshot(window)
            self.fail("; ".join(f"{x},{y}: {pixel(shot, x, y)} not {colour}" for (x, y), colour in expected))

    def test_windowsize_changes_the_client_size_and_the_frame_follows(self):
        probe = Probe(self, width=200, height=100, fills=[(250, 150, 100, 100, 0, 200, 100, 255)])
        window = probe.find_window()
        self.assertEqual((probe.frames()[0].width, probe.frames()[0].height), (200, 100))
        frames = probe.frames_after(lambda: xdotool("windowsize", "--sync", window, 320, 180))
        wait_until(lambda: probe.frames()[-1].width == 320, 10)
        last = probe.frames()[-1]
        self.assertEqual((last.width, last.height), (320, 180), frames[-3:])
        shot = wait_for_shot(window, lambda s: s[:2] == (320, 180) and pixel(s, 300, 170) == (0, 200, 100), 10)
        self.assertTrue(shot, "the frame did not fill the new size")
        self.assertEqual(pixel(shot, 249, 179), BACKGROUND)
        self.assertEqual(pixel(shot, 319, 0), BACKGROUND)

    def test_a_non_ascii_title_set_after_the_first_frame(self):
        title = "Caf\u00e9 \u65e5\u672c " + unique_title("retitled")
        probe = Probe(self, retitle=title)
        probe.find_window()
        self.assertTrue(wait_until(lambda: subprocess.run(
            ["xdotool", "getwindowname", probe.window], capture_output=True, timeout=10).stdout.decode(
                "utf-8").strip() == title, 10), "the title did not change")


class Input(ProbeTest):
    def test_moves_clicks_and_the_wheel_reach_the_frames(self):
        xdotool("mousemove", "--sync", 1919, 1079)  # not over the window when it opens
        probe = Probe(self)
        window = probe.find_window()
        probe.move_to(300, 200)
        self.assertEqual((probe.frames()[0].x, probe.frames()[0].y), (0, 0), "nothing before the mouse came")
        frames = probe.frames_after(lambda: xdotool("mousemove", "--sync", "--window", window, 30, 40))
        self.assertEqual((frames[-1].x, frames[-1].y), (30, 40), frames[-3:])
        cases = [
            ("left", ["click", 1], 1, 0),
            ("right", ["click", 3], 2, 0),
            ("middle", ["click", 2], 4, 0),
            ("wheel up", ["click", 4, "click", 4, "click", 4], 0, 3),
            ("wheel down", ["click", 5, "click", 5], 0, -2),
        ]
        for name, command, button, wheel in cases:
            with self.subTest(name):
                frames = probe.frames_after(lambda: xdotool(*command))
                self.assertEqual({f.buttons for f in frames} - {0}, {button} - {0}, frames)
                self.assertEqual(sum(f.wheel for f in frames), wheel, frames)
                self.assertTrue(all(f.wheel * wheel >= 0 for f in frames), frames)
                self.assertEqual(frames[-1].buttons, 0, frames)
                self.assertEqual((frames[-1].x, frames[-1].y), (30, 40), frames)

    def test_a_click_shorter_than_a_frame_is_seen_in_one_frame(self):
        probe = Probe(self, frame_ms=400)
        window = probe.find_window()
        xdotool("mousemove", "--sync", "--window", window, 50, 50)
        for _ in range(3):
            frames = probe.frames_after(lambda: xdotool("click", 1), settle=0.9)
            self.assertEqual([f.buttons for f in frames].count(1), 1, frames)
            self.assertEqual({f.buttons for f in frames}, {0, 1}, frames)

    def test_a_drag_that_leaves_the_window_still_ends(self):
        probe = Probe(self)
        window = probe.find_window()
        probe.move_to(400, 300)
        left, top, _, _ = probe.geometry()
        xdotool("mousemove", "--sync", "--window", window, 10, 10)
        frames = probe.frames_after(lambda: xdotool("mousedown", 1, "mousemove", "--sync", 100, 120))
        last = frames[-1]
        self.assertEqual((last.x, last.y, last.buttons), (100 - left, 120 - top, 1), frames[-3:])
        self.assertLess(last.x, 0)
        frames = probe.frames_after(lambda: xdotool("mouseup", 1))
        self.assertEqual(frames[-1].buttons, 0, "the button-up outside the window was not seen")
        # The capture ended with the button: a move outside is not reported.
        frames = probe.frames_after(lambda: xdotool("mousemove", "--sync", 50, 60))
        self.assertEqual((frames[-1].x, frames[-1].y), (100 - left, 120 - top), frames[-3:])

    def test_typed_text_arrives_as_utf8_without_control_keys(self):
        probe = Probe(self, frame_ms=5)
        window = probe.find_window()
        xdotool("windowfocus", "--sync", window)
        # xdotool binds a letter missing from the keyboard map to a spare key
        # for the moment of typing; Wine reads the map when it takes the event,
        # so the letters are typed slowly enough for each to be taken.
        text = "H\u00e9 \u65e5|1"
        frames = probe.frames_after(lambda: (xdotool("type", "--delay", 120, text),
                                             xdotool("key", "Return", "Tab", "BackSpace", "Escape", "Delete", "x")))
        self.assertEqual("".join(f.text for f in frames), text + "x", frames)


if __name__ == "__main__":
    unittest.main()
