"""Text and errors in the window, through the engine: the font's advances go
to a host that took up text (and to no other), TEXT lines draw inside the box
those advances give, a game's measurement matches, and a second-level host's
errors, its end and start-up failures are shown in the window. Its windows are
larger than a screen corner; the module's X display is its own."""

import re
import struct
import subprocess
import time
import unittest

from harness import BACKGROUND, EngineTest, Run, Workspace, pixel, screenshot, wait_until
from test_level2 import blend
from test_orphans import REPO, TEST_GAMES, RealGame

BAND = blend((110, 14, 18), BACKGROUND, 230)
# Alone on the module's own display, but wholly on it: 1920 x 1080.
CORNER = ("1200", "600")


def as_float(value):
    """The value rounded to a 32-bit float, as the engine and the host hold it."""
    return struct.unpack("f", struct.pack("f", value))[0]


def font_table(received):
    """(fallback, {codepoint: advance}, name) from the FONT and ADVANCES lines received."""
    fallback, name, advances = None, None, {}
    for line in received:
        if line.startswith("FONT|"):
            _, fallback, name = line.split("|", 2)
            fallback = int(fallback)
        elif line.startswith("ADVANCES|"):
            _, first, values = line.split("|")
            for i, value in enumerate(values.split(",")):
                advances[int(first) + i] = int(value)
    return fallback, advances, name


def text_width(table, text, size):
    fallback, advances, _ = table
    total = sum(advances.get(ord(c), fallback) for c in text if ord(c) >= 0x20 and not 0x7F <= ord(c) <= 0x9F)
    return as_float(total * as_float(size) / 1000.0)


def lit(shot, box, ground):
    """The pixels of the box (left, top, right, bottom) that differ from the ground colour."""
    left, top, right, bottom = box
    return {(x, y) for y in range(top, bottom) for x in range(left, right) if pixel(shot, x, y) != ground}


class Text(EngineTest):
    def start(self, answer, lines="", **workspace_args):
        env = {"PEER_LINES": lines}
        if answer is not None:
            env["PEER_PROTOCOL_LINE"] = answer
        run = Run(self, Workspace(self, **workspace_args), peer_env=env)
        run.find_window()
        return run

    def test_the_font_goes_before_start_only_to_a_host_that_took_up_text(self):
        run = self.start("PROTOCOL|2|text")
        run.wait_for_frames(2)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        received = run.received()
        start = received.index("START")
        self.assertTrue(received[0].startswith("FONT|"), received[:2])
        self.assertTrue(all(line.startswith("ADVANCES|") for line in received[1:start]), received[:start][-3:])
        fallback, advances, name = font_table(received)
        self.assertTrue(name, received[0])
        self.assertGreater(len(advances), 500, "a real font covers far more than ASCII")
        self.assertGreater(advances[ord("W")], advances[ord("i")])
        self.assertTrue(all(0 <= value < 65535 for value in advances.values()))
        self.assertLess(fallback, 65535)

        for label, answer in [("a base host", None), ("text not taken up", "PROTOCOL|2|alpha")]:
            with self.subTest(label):
                run = self.start(answer)
                run.wait_for_frames(2)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertFalse([l for l in run.received() if l.startswith(("FONT", "ADVANCES"))])

    def test_text_draws_inside_its_measured_box_in_order_with_rects(self):
        first, second = "Hello, World", "Jumpy quiz 42"
        lines = "\n".join([
            "RECT|0|0|320|100|0|0|0",
            "TEXT|10|10|24|255|255|255|255|" + first,
            "TEXT|10.5|50.25|24|255|255|255|255|" + second,
            "RECT|200|0|120|100|0|0|0",  # drawn after the text: covers what reaches past x = 200
        ])
        run = self.start("PROTOCOL|2|text", lines, width=320, height=120)
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        run.wait_for_frames(3)
        table = font_table(run.received())
        time.sleep(0.3)
        shot = screenshot(run.window)
        ground = (0, 0, 0)
        everything = lit(shot, (0, 0, 320, 100), ground)
        boxes = []
        for x, y, text in [(10, 10, first), (10.5, 50.25, second)]:
            right = int(as_float(x + text_width(table, text, 24)))
            boxes.append((int(x), int(y), min(right, 200), int(as_float(y + 24))))
        inside = [lit(shot, box, ground) for box in boxes]
        self.assertGreater(len(inside[0]), 50, "the first line drew")
        self.assertGreater(len(inside[1]), 50, "the second line drew")
        self.assertEqual(everything - inside[0] - inside[1], set(), "no text pixel outside its box")
        # Different strings, different pixels (each relative to its own corner).
        shapes = [{(x - box[0], y - box[1]) for x, y in pixels} for pixels, box in zip(inside, boxes)]
        self.assertNotEqual(shapes[0], shapes[1])
        # Fully covered pixels are the colour itself.
        self.assertIn((255, 255, 255), {pixel(shot, x, y) for x, y in inside[0]})
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_game_measures_what_the_engine_draws(self):
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.TextGame")
        (game.game / "project.json").write_text(
            '{ "name": "Text", "title": "%s", "width": 640, "height": 160,\n'
            '  "mainClass": "Vantorel.TestGames.TextGame", "mainAssembly": "bin/Vantorel.TestGames.dll" }\n'
            % game.title)
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, "1000", "600"], check=True, timeout=20)
        # At Start and in the first frame the same figures (the second folded
        # into a repeat count): the engine's font arrived before Start.
        self.assertTrue(wait_until(lambda: "(the last message repeated 1 time)" in run.stdout() or
                                   len(re.findall(r"measured ", run.stdout())) >= 2, 20), run.output())
        measured = re.findall(r"\[Info\] measured (\S+) (\S+)", run.stdout())
        self.assertTrue(len(measured) == 1 or measured[0] == measured[1], measured)
        width, height = float(measured[0][0]), float(measured[0][1])
        self.assertEqual(height, 48.0)
        self.assertGreater(width, 200.0)
        time.sleep(0.3)
        shot = screenshot(run.window)
        navy = (0, 0, 128)
        panel = lit(shot, (20, 40, 620, 128), navy)
        box = lit(shot, (32, 60, int(as_float(32 + width)), 108), navy)
        self.assertGreater(len(box), 200, "the text drew")
        self.assertEqual(panel - box, set(), "no text pixel outside the measured box")
        self.assertIn((255, 255, 0), {pixel(shot, x, y) for x, y in box})
        self.assertEqual(run.close_and_wait(), 0, run.output())


class ErrorsInTheWindow(EngineTest):
    def band_shown(self, run, height=120):
        def check():
            shot = screenshot(run.window)
            return shot if pixel(shot, 2, height - 2) == BAND else None
        return wait_until(check, 10, 0.1)

    def test_an_error_shows_in_a_band_to_a_second_level_host_only(self):
        message = "ERROR|Game.Update threw System.InvalidOperationException: boom"
        run = Run(self, Workspace(self, width=320, height=120),
                  peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|", "PEER_LINES": message})
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        shot = self.band_shown(run)
        self.assertIsNotNone(shot, run.output())
        band = lit(shot, (0, 80, 320, 120), BAND)
        self.assertGreater(len(band), 100, "the message is written in the band")
        self.assertEqual(pixel(shot, 2, 10), BACKGROUND, "above the band the game shows as it is")
        self.assertEqual(run.close_and_wait(), 0, run.output())

        base = Run(self, Workspace(self, width=320, height=120), peer_env={"PEER_LINES": message})
        base.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", base.window, *CORNER], check=True, timeout=20)
        base.wait_for_frames(10)
        time.sleep(0.3)
        shot = screenshot(base.window)
        self.assertEqual(lit(shot, (0, 0, 320, 120), BACKGROUND), set(), "a base host's window is its own")
        self.assertEqual(base.close_and_wait(), 0, base.output())

    def test_a_real_games_exception_shows_and_the_game_goes_on(self):
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Vantorel.TestGames.PeriodicThrowGame")
        (game.game / "project.json").write_text(
            '{ "name": "Throws", "title": "%s", "width": 320, "height": 120,\n'
            '  "mainClass": "Vantorel.TestGames.PeriodicThrowGame",'
            ' "mainAssembly": "bin/Vantorel.TestGames.dll" }\n' % game.title)
        run = Run(self, game, env={"DOTNET_ROOT": None}, cwd=REPO)
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        run.wait_for_output("boom 30", stream="stderr")
        shot = self.band_shown(run)
        self.assertIsNotNone(shot, run.output())
        self.assertGreater(len(lit(shot, (0, 80, 320, 120), BAND)), 100, "the message is written in the band")
        run.wait_for_output("boom 60", stream="stderr")  # the game went on
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_host_that_ended_is_shown_for_good(self):
        run = Run(self, Workspace(self, main_class="DieAfter", width=320, height=120),
                  peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|", "PEER_FRAMES": "3", "PEER_EXIT_CODE": "3"})
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        run.wait_for_output("Script host exited unexpectedly (exit code 3).", stream="stderr")
        self.assertIsNotNone(self.band_shown(run), run.output())
        time.sleep(6)  # longer than an error's few seconds
        self.assertEqual(pixel(screenshot(run.window), 2, 118), BAND)
        self.assertEqual(run.close_and_wait(), 0, run.output())

    @staticmethod
    def band_height(shot, height):
        """How many rows up from the bottom the band reaches (its left margin holds no text)."""
        rows = 0
        while rows < height and pixel(shot, 2, height - 1 - rows) == BAND:
            rows += 1
        return rows

    def test_a_failed_start_shows_what_the_host_said_first(self):
        # One line of 16 pixels is a band of 32; the host's word on the cause wraps to more.
        game = RealGame(self, TEST_GAMES, "Vantorel.TestGames.dll", "Oops.Game")
        (game.game / "project.json").write_text(
            '{ "name": "Oops", "title": "%s", "width": 480, "height": 240,\n'
            '  "mainClass": "Oops.Game", "mainAssembly": "bin/Vantorel.TestGames.dll" }\n' % game.title)
        run = Run(self, game, env={"DOTNET_ROOT": None, "VANTOREL_ERROR_SECONDS": "30"}, cwd=REPO)
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        run.wait_for_output("Script host did not become ready.", stream="stderr")
        self.assertIn("[Error] Main class 'Oops.Game' was not found in ", run.stderr())
        shot = self.band_shown(run, 240)
        self.assertIsNotNone(shot, run.output())
        self.assertGreaterEqual(self.band_height(shot, 240), 16 * 3 + 16,
                                "the band holds the host's lines and the engine's, not one line")
        run.request_close()
        self.assertEqual(run.wait_exit(), 1)

    def test_a_stuck_frame_is_counted_in_the_band_until_it_answers(self):
        run = Run(self, Workspace(self, main_class="Stuck", width=320, height=120),
                  peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|", "PEER_FRAMES": "3", "PEER_DELAY_MS": "5000"})
        run.find_window()
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        run.wait_for_output("[Warn] Game has not finished its frame for 2 s")
        shot = self.band_shown(run)
        self.assertIsNotNone(shot, run.output())
        first = lit(shot, (0, 80, 320, 120), BAND)
        self.assertGreater(len(first), 50, "the band says so in words")
        # The count goes up while the frame stays unanswered: the words change.
        counted = wait_until(lambda: lit(screenshot(run.window), (0, 80, 320, 120), BAND) != first
                             and "Game answered again" not in run.stdout(), 3, 0.1)
        self.assertTrue(counted, run.output())
        run.wait_for_output("[Info] Game answered again after")
        self.assertTrue(wait_until(lambda: pixel(screenshot(run.window), 2, 118) != BAND, 5, 0.1),
                        "the band goes when the game answers\n" + run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_missing_file_is_shown_once(self):
        cases = [("image", "IMAGE|1|missing.png"), ("sound", "SOUND|1|missing.ogg")]
        for feature, line in cases:
            with self.subTest(feature):
                # The game asks for the file in every frame; the window tells of it once.
                run = Run(self, Workspace(self, width=320, height=120),
                          peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|" + feature, "PEER_LINES": line})
                run.find_window()
                subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
                run.wait_for_output("missing.", stream="stderr")
                self.assertIsNotNone(self.band_shown(run), run.output())
                gone = wait_until(lambda: pixel(screenshot(run.window), 2, 118) != BAND, 10, 0.2)
                self.assertTrue(gone, "the band goes after its few seconds\n" + run.output())
                # The game still asks for it: the band stays gone.
                run.wait_for_frames(len(run.frames()) + 5)
                self.assertNotEqual(pixel(screenshot(run.window), 2, 118), BAND, run.output())
                self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_a_startup_failure_is_shown_before_the_engine_exits(self):
        workspace = Workspace(self, with_assembly=False, width=320, height=120)
        run = Run(self, workspace, env={"VANTOREL_ERROR_SECONDS": "3"})
        started = time.monotonic()
        run.find_window()
        self.assertIsNotNone(self.band_shown(run), run.output())
        self.assertTrue(run.running(), "the window stays while the error is shown")
        self.assertEqual(run.wait_exit(), 1)
        self.assertGreater(time.monotonic() - started, 2.5)
        self.assert_error_lines(run, ["Game assembly was not found: " + str(workspace.assembly)])

        # Closed by the user: the run ends at once, with the same exit code.
        run = Run(self, Workspace(self, with_assembly=False), env={"VANTOREL_ERROR_SECONDS": "60"})
        run.find_window()
        run.request_close()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == "__main__":
    unittest.main()
