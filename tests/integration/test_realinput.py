"""The mouse, the wheel, typed text, the window size and the keys' presses and
auto-repeats, from xdotool through the engine and the real script host to a
game's Input and Window. It moves the pointer and types into the focused
window, on the module's own X display (scripts/with-xvfb.sh)."""

import ctypes
import ctypes.util
import re
import subprocess
import time
import unittest

from harness import EngineTest, Run, wait_until
from test_orphans import REPO, TEST_GAMES, RealGame

# Ten taps in about 120 ms. xdotool leaves half the delay between a key-up and
# the next key-down: SDL takes a key-up followed within 2 ms by a key-down of
# the same key for an X auto-repeat, so a shorter delay on a busy X server
# could turn a tap into a repeat.
TAP_DELAY_MS = "12"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def x_map_keysym(keysym):
    """Maps the keysym onto a spare keycode for good, unless a key has it. Without
    that, xdotool maps one for each character it types and takes it away again
    at once, and a busy game may look the key up after it has gone (so "é"
    never arrived)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    xlib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    display = xlib.XOpenDisplay(None)
    if not display:
        return
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        xlib.XDisplayKeycodes(ctypes.c_void_p(display), ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        table = xlib.XGetKeyboardMapping(ctypes.c_void_p(display), low.value, count, ctypes.byref(per))
        syms = [[table[i * per.value + j] for j in range(per.value)] for i in range(count)]
        xlib.XFree(table)
        if any(keysym in row for row in syms):
            return
        spare = next(i for i in reversed(range(count)) if not any(syms[i]))
        row = (ctypes.c_ulong * per.value)(*([keysym] * per.value))
        xlib.XChangeKeyboardMapping(ctypes.c_void_p(display), low.value + spare, per.value, row, 1)
        xlib.XSync(ctypes.c_void_p(display), 0)
    finally:
        xlib.XCloseDisplay(ctypes.c_void_p(display))


class RealInput(EngineTest):
    def test_mouse_wheel_text_and_size_reach_the_game(self):
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.MouseGame")
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output("mouse ")
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "--window", window, "30", "40")
        run.wait_for_output("mouse 30 40 ")
        xdotool("click", "1")
        xdotool("click", "4")
        xdotool("click", "4")
        x_map_keysym(0xE9)  # eacute
        xdotool("type", "--delay", "20", "h\u00e9|")
        xdotool("windowsize", "--sync", window, "200", "150")
        run.wait_for_output("size 200x150")

        def frames():
            return [line for line in run.stdout().splitlines() if line.startswith("[Info] mouse ")]

        def typed():
            return "".join(re.search(r" text \[(.*)\]$", line).group(1) for line in frames())

        self.assertTrue(wait_until(lambda: typed() == "h\u00e9|", 20), typed())
        lines = frames()
        # The click, shorter than a frame: down and pressed in one frame, released in the next;
        # on a busy machine the button-up may come a frame or more later, held until then.
        pressed = [i for i, line in enumerate(lines) if " left DP " in line]
        self.assertEqual(len(pressed), 1, "\n".join(lines[-20:]))
        self.assertTrue(lines[pressed[0]].startswith("[Info] mouse 30 40 "), lines[pressed[0]])
        after = lines[pressed[0] + 1:]
        held = next((i for i, line in enumerate(after) if " left D " not in line), len(after))
        self.assertLess(held, len(after), "\n".join(lines[-20:]))
        self.assertIn(" left R ", after[held], "\n".join(lines[-20:]))
        self.assertEqual(sum(int(re.search(r" wheel (-?\d+) ", line).group(1)) for line in lines), 2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "")


# KeyCountGame's running totals: A's presses and the frames it was pressed in,
# Backspace's presses and the frames in which it only auto-repeated.
KEY_TOTALS = re.compile(r"^\[Info\] keys A .* totals A (\d+) in (\d+) Back (\d+) repeats (\d+)$")


class XKeyboardState(ctypes.Structure):
    _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint),
                ("led_mask", ctypes.c_ulong), ("global_auto_repeat", ctypes.c_int),
                ("auto_repeats", ctypes.c_char * 32)]


def x_auto_repeat():
    """Whether the X server repeats held keys (Xvfb does, after 660 ms, 25 a
    second), as `xset q` tells it, read through Xlib."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    display = xlib.XOpenDisplay(None)
    if not display:
        return False
    state = XKeyboardState()
    xlib.XGetKeyboardControl(ctypes.c_void_p(display), ctypes.byref(state))
    xlib.XCloseDisplay(ctypes.c_void_p(display))
    return state.global_auto_repeat != 0


class KeyCounts(EngineTest):
    def start(self):
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.KeyCountGame")
        # 20 frames a second, as a slow game runs: taps 5 ms apart land several to a frame.
        project = game.game / "project.json"
        project.write_text(project.read_text().replace('"mainClass"', '"targetFps": 20, "mainClass"'))
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        window = run.find_window()
        run.wait_for_output(" totals ")
        xdotool("windowfocus", "--sync", window)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "a", "BackSpace"], timeout=20)
        return run

    def totals(self, run):
        matches = [KEY_TOTALS.match(line) for line in run.stdout().splitlines()]
        found = [tuple(map(int, m.groups())) for m in matches if m]
        return found[-1] if found else (0, 0, 0, 0)

    def wait_for_totals(self, run, predicate, what):
        if not wait_until(lambda: predicate(self.totals(run)), 40):
            self.fail(f"{what}: the game's totals stayed at {self.totals(run)}\n{run.output()}")

    def test_a_held_key_repeats_once_pressed(self):
        self.assertTrue(x_auto_repeat(), "the X server does not repeat held keys")
        run = self.start()
        xdotool("keydown", "BackSpace")
        # Held until the game has seen three frames of auto-repeats alone, however long that takes.
        self.wait_for_totals(run, lambda t: t[3] >= 3, "no auto-repeat of the held Backspace")
        xdotool("keyup", "BackSpace")
        self.assertEqual(self.totals(run)[2], 1, "one press, the rest are repeats")
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "")

    def test_ten_fast_taps_all_count(self):
        run = self.start()
        xdotool("key", "--delay", TAP_DELAY_MS, *["a"] * 10)
        self.wait_for_totals(run, lambda t: t[0] >= 10, "fewer than ten presses of A")
        # A tap of Backspace seen means the frames after the taps have run: no eleventh press came.
        xdotool("key", "BackSpace")
        self.wait_for_totals(run, lambda t: t[2] >= 1, "the Backspace tap after the taps")
        presses, frames, back, repeats = self.totals(run)
        self.assertEqual((presses, back, repeats), (10, 1, 0), run.output())
        self.assertTrue(1 <= frames <= 10, frames)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(run.stderr(), "")


if __name__ == "__main__":
    unittest.main()
