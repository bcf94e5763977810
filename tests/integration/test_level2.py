"""The protocol's second level through the engine, against the peer: INPUT
before each FRAME to a host that took up input (and never to one that did
not), FILL blended with what is under it, TITLE, and paced frames."""

import re
import subprocess
import time
import unittest

from harness import BACKGROUND, EngineTest, Run, Workspace, pixel, screenshot, unique_title, wait_until

ALL = "PROTOCOL|2|quit,input,alpha,window"
CORNER = ("1640", "600")


def blend(source, destination, alpha):
    return tuple((s * alpha + d * (255 - alpha) + 127) // 255 for s, d in zip(source, destination))


class SecondLevel(EngineTest):
    def start(self, answer, lines="", project_json=None, **workspace_args):
        workspace = Workspace(self, project_json=project_json, **workspace_args)
        env = {"PEER_LINES": lines}
        if answer is not None:
            env["PEER_PROTOCOL_LINE"] = answer
        run = Run(self, workspace, peer_env=env)
        run.find_window()
        return run

    def test_input_goes_before_each_frame_only_where_agreed(self):
        run = self.start(ALL, width=160, height=120)
        run.wait_for_frames(5)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        received = run.received()
        first = received.index("START") + 1
        conversation = received[first:received.index("SHUTDOWN")]
        # INPUT, FRAME, INPUT, FRAME, ...
        self.assertTrue(all(line.startswith("INPUT|") for line in conversation[0::2]), conversation[:6])
        self.assertTrue(all(line.startswith("FRAME|") for line in conversation[1::2]), conversation[:6])
        fields = conversation[0].split("|")
        self.assertEqual(len(fields), 8, conversation[0])
        self.assertEqual(fields[5:7], ["160", "120"], "the window's client size")

        for name, answer in [("a base host", None), ("input not taken up", "PROTOCOL|2|quit,alpha")]:
            with self.subTest(name):
                run = self.start(answer)
                run.wait_for_frames(5)
                self.assertEqual(run.close_and_wait(), 0, run.output())
                self.assertFalse([line for line in run.received() if line.startswith("INPUT")])

    def test_a_resize_reaches_the_next_input_line(self):
        run = self.start(ALL, width=160, height=120)
        run.wait_for_frames(2)
        subprocess.run(["xdotool", "windowsize", "--sync", run.window, "300", "200"], check=True, timeout=20)
        seen = wait_until(lambda: [l for l in run.received() if l.startswith("INPUT|") and
                                   l.split("|")[5:7] == ["300", "200"]], 20)
        self.assertTrue(seen, run.received()[-4:])
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_fill_blends_with_what_is_under_it_and_rect_stays_opaque(self):
        lines = "\n".join([
            "RECT|0|0|40|40|200|0|0",           # red under the left fill
            "FILL|0|0|20|40|0|0|255|128",       # half blue over red
            "FILL|40|0|20|20|255|255|255|64",   # a quarter white over the background
            "FILL|60|0|20|20|255|255|255|0",    # nothing
            "FILL|80|0|20|20|0|255|0|255",      # opaque green
        ])
        run = self.start(ALL, lines, width=160, height=120)
        subprocess.run(["xdotool", "windowmove", "--sync", run.window, *CORNER], check=True, timeout=20)
        expected = {(10, 10): blend((0, 0, 255), (200, 0, 0), 128), (30, 10): (200, 0, 0),
                    (50, 10): blend((255, 255, 255), BACKGROUND, 64), (70, 10): BACKGROUND,
                    (90, 10): (0, 255, 0)}
        shot = wait_until(lambda: (lambda s: s if pixel(s, 90, 10) == (0, 255, 0) else None)(screenshot(run.window)),
                          20, 0.1)
        self.assertIsNotNone(shot, run.output())
        for (x, y), colour in expected.items():
            got = pixel(shot, x, y)
            self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(got, colour)), f"({x},{y}): {got} != {colour}")
        self.assertEqual(run.close_and_wait(), 0, run.output())

        # To a host that did not take up alpha a FILL line is another line, drawn never.
        run = self.start(None, "FILL|0|0|40|40|0|255|0|255", width=160, height=120)
        run.wait_for_output("[Info] [ScriptHost] FILL|0|0|40|40|0|255|0|255")
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_title_changes_the_window_title(self):
        unique = unique_title("t")
        title = "Level 2 \u2014 Boss " + unique
        run = Run(self, Workspace(self), peer_env={"PEER_PROTOCOL_LINE": ALL, "PEER_LINES": "TITLE|" + title})
        # Found by the end of the title the game gave it; the name window managers show is UTF-8.
        window = run.find_window(pattern=re.escape(unique) + "$")
        name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, timeout=20).stdout
        self.assertEqual(name.decode("utf-8").strip(), '_NET_WM_NAME(UTF8_STRING) = "%s"' % title)
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def test_target_fps_paces_the_frames(self):
        json = ('{ "title": "paced-%s", "width": 160, "height": 120, "targetFps": 60,'
                ' "mainClass": "Normal", "mainAssembly": "Game.dll" }' % time.monotonic_ns())
        workspace = Workspace(self, project_json=json)
        workspace.title = json.split('"title": "')[1].split('"')[0]
        run = Run(self, workspace)
        run.find_window()
        run.wait_for_frames(10)
        start_frames, start = len(run.frames()), time.monotonic()
        time.sleep(5)
        rate = (len(run.frames()) - start_frames) / (time.monotonic() - start)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        self.assertAlmostEqual(rate, 60, delta=2, msg=f"{rate:.1f} frames a second")


if __name__ == "__main__":
    unittest.main()
