"""vantorel.exe under Wine with a peer that takes up the second level: INPUT
before each FRAME with the client size, FILL blended with what is under it,
TITLE, paced frames, TEXT inside the box its font's advances give, errors
shown in the window, and KEYS with each key's presses and auto-repeats."""

import struct
import subprocess
import time
import unittest

from wine_harness import BACKGROUND, Run, WineTest, Workspace, pixel, unique_title, wait_for_shot, wait_until

# Ten taps in about 120 ms, as the Linux key tests tap (xdotool leaves half the
# delay between a key-up and the next key-down).
TAP_DELAY_MS = "12"

ALL = "PROTOCOL|2|quit,input,alpha,window"
CORNER = ("1640", "800")


def blend(source, destination, alpha):
    return tuple((s * alpha + d * (255 - alpha) + 127) // 255 for s, d in zip(source, destination))


def as_float(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def text_width(received, text, size):
    """The width the engine gives the text, from the FONT and ADVANCES lines it sent."""
    fallback, advances = 500, {}
    for line in received:
        if line.startswith("FONT|"):
            fallback = int(line.split("|")[1])
        elif line.startswith("ADVANCES|"):
            _, first, values = line.split("|")
            advances.update({int(first) + i: int(v) for i, v in enumerate(values.split(","))})
    return as_float(sum(advances.get(ord(c), fallback) for c in text) * as_float(size) / 1000.0)


def lit(shot, box, ground):
    left, top, right, bottom = box
    return {(x, y) for y in range(top, bottom) for x in range(left, right) if pixel(shot, x, y) != ground}


class SecondLevelUnderWine(WineTest):
    def test_input_fill_and_title(self):
        title = "Niveau \u00e9t\u00e9 \u2014 " + unique_title("t")
        lines = "\n".join(["RECT|0|0|40|40|200|0|0", "FILL|0|0|20|40|0|0|255|128",
                           "FILL|40|0|20|20|255|255|255|64", "TITLE|" + title])
        workspace = Workspace(self, width=160, height=120)
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": ALL, "PEER_LINES": lines})
        workspace.title = title  # the window is found by the title the game gives it
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        want = blend((0, 0, 255), (200, 0, 0), 128)
        shot = wait_for_shot(window, lambda s: pixel(s, 10, 10) == want, 20)
        self.assertIsNotNone(shot, run.output())
        self.assertEqual(pixel(shot, 30, 10), (200, 0, 0))
        got = pixel(shot, 50, 10)
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(got, blend((255, 255, 255), BACKGROUND, 64))), got)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        received = run.received()
        conversation = received[received.index("START") + 1:received.index("SHUTDOWN")]
        self.assertTrue(all(line.startswith("INPUT|") for line in conversation[0::2]), conversation[:4])
        self.assertTrue(all(line.startswith("FRAME|") for line in conversation[1::2]), conversation[:4])
        self.assertEqual(conversation[0].split("|")[5:7], ["160", "120"])

    def test_target_fps_paces_the_frames(self):
        title = unique_title("paced")
        json = ('{ "title": "%s", "width": 160, "height": 120, "targetFps": 60,'
                ' "mainClass": "Normal", "mainAssembly": "Game.dll" }' % title)
        workspace = Workspace(self, project_json=json)
        workspace.title = title
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(10)
        start_frames, start = len(run.frames()), time.monotonic()
        time.sleep(5)
        rate = (len(run.frames()) - start_frames) / (time.monotonic() - start)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertAlmostEqual(rate, 60, delta=2, msg=f"{rate:.1f} frames a second")

    def test_text_inside_its_box_and_an_error_band(self):
        text = "Hello, Wine 42"
        lines = "\n".join(["RECT|0|0|240|60|0|0|0", "TEXT|10|10|24|255|255|255|255|" + text,
                           "ERROR|Game.Update threw System.Exception: boom"])
        workspace = Workspace(self, width=240, height=120)
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|text", "PEER_LINES": lines})
        window = run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", window, *CORNER], check=True, timeout=20)
        band = blend((110, 14, 18), BACKGROUND, 230)
        shot = wait_for_shot(window, lambda s: pixel(s, 2, 118) == band, 20)
        self.assertIsNotNone(shot, run.output())
        received = run.received()
        self.assertTrue(received[0].startswith("FONT|"), received[:2])
        self.assertLess(received.index(next(l for l in received if l.startswith("ADVANCES|"))), received.index("START"))
        box = (10, 10, int(as_float(10 + text_width(received, text, 24))), 34)
        inside = lit(shot, box, (0, 0, 0))
        self.assertGreater(len(inside), 50, "the text drew")
        self.assertEqual(lit(shot, (0, 0, 240, 60), (0, 0, 0)) - inside, set(), "no text pixel outside its box")
        self.assertGreater(len(lit(shot, (0, 88, 240, 120), band)), 50, "the error is written in the band")
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_key_counts_of_fast_taps_and_a_held_key(self):
        def counts(run, code):
            """The presses and repeats of the key in all KEYS lines so far."""
            entries = [entry.split(":") for line in run.received() if line.startswith("KEYS|")
                       for entry in line[5:].split(",")]
            return tuple(sum(int(e[i]) for e in entries if e[0] == code) for i in (1, 2))

        run = Run(self, Workspace(self), peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|input,keys"})
        window = run.find_window()
        run.wait_for_frames(3)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["xdotool", "keyup", "a", "BackSpace"], timeout=20)
        subprocess.run(["xdotool", "key", "--delay", TAP_DELAY_MS, *["a"] * 10], check=True, timeout=20)
        self.assertTrue(wait_until(lambda: counts(run, "65")[0] >= 10, 40), (counts(run, "65"), run.received()[-6:]))
        # Held until the engine has sent three of the system's auto-repeats, however long that takes.
        subprocess.run(["xdotool", "keydown", "BackSpace"], check=True, timeout=20)
        self.assertTrue(wait_until(lambda: counts(run, "8")[1] >= 3, 40), (counts(run, "8"), run.received()[-6:]))
        subprocess.run(["xdotool", "keyup", "BackSpace"], check=True, timeout=20)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertEqual(counts(run, "65"), (10, 0))
        self.assertEqual(counts(run, "8")[0], 1, "one press, the rest are repeats")
        received = run.received()
        for index, line in enumerate(received):
            if line.startswith("KEYS|"):
                self.assertTrue(received[index - 1].startswith("INPUT|"), received[index - 1:index + 2])
                self.assertTrue(received[index + 1].startswith("FRAME|"), received[index - 1:index + 2])


if __name__ == "__main__":
    unittest.main()
