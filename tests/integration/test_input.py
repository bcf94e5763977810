"""Keys pressed in the window reach the peer as Win32 virtual-key codes in the
FRAME lines, and each key's presses in a KEYS line to a peer that took them up.
Runs under a CTest resource lock: the X keyboard focus is one for the whole
display."""

import subprocess
import time
import unittest

from harness import EngineTest, Run, Workspace, wait_until

# Ten taps in about 120 ms. xdotool leaves half the delay between a key-up and
# the next key-down: SDL takes a key-up followed within 2 ms by a key-down of
# the same key for an X auto-repeat, so a shorter delay on a busy X server
# could turn a tap into a repeat.
TAP_DELAY_MS = "12"

# Frames to let pass after an X event, so that each event lands in its own
# frame before the next one is sent.
SETTLE_FRAMES = 20


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def key_field(frame_line):
    return frame_line.rsplit("|", 1)[1]


class Keys(EngineTest):
    def start(self, main_class="Normal", peer_env=None):
        # Made before the keys are pressed: a new window takes the focus.
        workspace = Workspace(self, main_class=main_class)
        run = Run(self, workspace, peer_env=peer_env)
        window = run.find_window()
        run.wait_for_frames(3)
        xdotool("windowfocus", "--sync", window)
        self.addCleanup(self.release_everything)
        return run

    def release_everything(self):
        subprocess.run(["xdotool", "keyup", "Left", "Up", "a", "Shift_L", "Shift_R", "Alt_L", "F10", "space"],
                       timeout=20)

    def wait_for_keys(self, run, expected, start=None):
        """Waits for a frame from index start on (default: the next frame)
        whose key field is expected; returns its index."""
        if start is None:
            start = len(run.frames())
        def seen():
            frames = run.frames()
            for index in range(start, len(frames)):
                if key_field(frames[index]) == expected:
                    return index + 1
            return 0
        index = wait_until(seen, 20)
        if not index:
            self.fail(f"no FRAME with keys {expected!r}; last: {run.frames()[-3:]}\n{run.output()}")
        return index - 1

    def settle(self, run):
        run.wait_for_frames(len(run.frames()) + SETTLE_FRAMES)

    def test_left_and_a_then_released(self):
        run = self.start()
        xdotool("keydown", "Left", "a")
        self.wait_for_keys(run, "37,65")
        xdotool("keyup", "Left", "a")
        self.wait_for_keys(run, "")
        self.assertEqual(run.close_and_wait(), 0)

    def test_key_codes(self):
        run = self.start()
        cases = [
            (["Up"], "38"), (["Down"], "40"), (["Right"], "39"), (["space"], "32"), (["Return"], "13"),
            (["Escape"], "27"), (["BackSpace"], "8"), (["Tab"], "9"), (["Control_L"], "17"),
            (["Control_R"], "17"), (["Shift_R"], "16"), (["F1"], "112"), (["F12"], "123"),
            (["z"], "90"), (["0"], "48"), (["9"], "57"), (["Home"], "36"), (["Delete"], "46"),
            (["minus"], "189"), (["KP_Add"], "107"),
        ]
        for keys, expected in cases:
            with self.subTest(keys=keys):
                xdotool("keydown", *keys)
                self.wait_for_keys(run, expected)
                xdotool("keyup", *keys)
                self.wait_for_keys(run, "")
        self.assertEqual(run.close_and_wait(), 0)

    def test_system_keys_are_left_out(self):
        run = self.start()
        first = len(run.frames())
        for step in (["keydown", "F10"], ["keyup", "F10"], ["keydown", "Alt_L"], ["keydown", "a"],
                     ["keyup", "a"], ["keyup", "Alt_L"]):
            xdotool(*step)
            self.settle(run)
        xdotool("keydown", "space")
        last = self.wait_for_keys(run, "32", start=first)
        xdotool("keyup", "space")
        between = {key_field(frame) for frame in run.frames()[first:last]}
        self.assertEqual(between, {""}, "F10, Alt and Alt+A never show")
        self.assertEqual(run.close_and_wait(), 0)

    def test_both_shifts_share_one_code(self):
        run = self.start()
        xdotool("keydown", "Shift_L", "Shift_R")
        self.wait_for_keys(run, "16")
        xdotool("keyup", "Shift_L")
        self.settle(run)
        self.assertEqual(key_field(run.frames()[-1]), "16", "the right Shift is still held")
        xdotool("keyup", "Shift_R")
        self.wait_for_keys(run, "")
        self.assertEqual(run.close_and_wait(), 0)

    def test_taps_shorter_than_a_frame_each_reach_one_frame(self):
        # Frames 150 ms apart; each tap is down and up within a few ms, between two FRAMEs.
        run = self.start("LateFrames", {"PEER_DELAY_MS": "150"})
        first = len(run.frames())
        taps = 8
        for _ in range(taps):
            xdotool("key", "--delay", "0", "a")
            time.sleep(0.4)
        run.wait_for_frames(len(run.frames()) + 2)
        fields = [key_field(frame) for frame in run.frames()[first:]]
        self.assertEqual(set(fields), {"", "65"}, fields)
        # Each tap shows in one FRAME (two, should it straddle a FRAME's sending) and is then released.
        runs = sum(1 for i, field in enumerate(fields) if field == "65" and (i == 0 or fields[i - 1] != "65"))
        self.assertEqual(runs, taps, fields)
        self.assertLessEqual(fields.count("65"), 2 * taps, fields)
        self.assertEqual(run.close_and_wait(), 0)

    def test_losing_the_focus_releases_held_keys(self):
        other = Run(self, Workspace(self))
        other_window = other.find_window()
        run = self.start()
        xdotool("keydown", "Left")
        self.wait_for_keys(run, "37")
        # Left stays physically down while another window takes the focus.
        xdotool("windowfocus", "--sync", other_window)
        self.wait_for_keys(run, "")
        self.settle(run)
        self.assertEqual(key_field(run.frames()[-1]), "")
        xdotool("keyup", "Left")
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(other.close_and_wait(), 0)

    def test_key_counts_go_just_before_frame_only_where_agreed(self):
        def presses(run, code):
            return sum(int(entry.split(":")[1]) for line in run.received() if line.startswith("KEYS|")
                       for entry in line[5:].split(",") if entry.split(":")[0] == code)

        run = self.start(peer_env={"PEER_PROTOCOL_LINE": "PROTOCOL|2|input,keys"})
        xdotool("key", "--delay", TAP_DELAY_MS, *["a"] * 10)
        if not wait_until(lambda: presses(run, "65") >= 10, 20):
            self.fail(f"{presses(run, '65')} presses of 65 counted\n{run.received()[-10:]}")
        first = len(run.frames())
        xdotool("key", "space")
        self.wait_for_keys(run, "32", start=first)
        self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual((presses(run, "65"), presses(run, "32")), (10, 1))
        received = run.received()
        for index, line in enumerate(received):
            if line.startswith("KEYS|"):
                # INPUT, KEYS, FRAME; a key pressed since the previous frame is in that FRAME too.
                self.assertTrue(received[index - 1].startswith("INPUT|"), received[index - 1:index + 2])
                self.assertTrue(received[index + 1].startswith("FRAME|"), received[index - 1:index + 2])
                codes = key_field(received[index + 1]).split(",")
                self.assertTrue(all(e.split(":")[0] in codes for e in line[5:].split(",")), received[index:index + 2])

        for name, answer in [("a base host", None), ("keys not taken up", "PROTOCOL|2|quit,input,alpha")]:
            with self.subTest(name):
                run = self.start(peer_env={"PEER_PROTOCOL_LINE": answer} if answer else None)
                first = len(run.frames())
                xdotool("key", "--delay", TAP_DELAY_MS, "a", "a")
                self.wait_for_keys(run, "", start=self.wait_for_keys(run, "65", start=first))
                self.assertEqual(run.close_and_wait(), 0)
                self.assertFalse([line for line in run.received() if line.startswith("KEYS")])


if __name__ == "__main__":
    unittest.main()
