"""vantorel.exe under Wine with a peer that takes up the second level: INPUT
before each FRAME with the client size, FILL blended with what is under it,
TITLE, and paced frames."""

import subprocess
import time
import unittest

from wine_harness import BACKGROUND, Run, WineTest, Workspace, pixel, screenshot, unique_title, wait_until

ALL = "PROTOCOL|2|quit,input,alpha,window"
CORNER = ("1640", "800")


def blend(source, destination, alpha):
    return tuple((s * alpha + d * (255 - alpha) + 127) // 255 for s, d in zip(source, destination))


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
        shot = wait_until(lambda: (lambda s: s if pixel(s, 10, 10) == want else None)(screenshot(window)), 20, 0.2)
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


if __name__ == "__main__":
    unittest.main()
