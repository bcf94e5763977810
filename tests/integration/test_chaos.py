"""The engine against the Chaos peer, one run per seed: whatever the peer
writes (malformed, binary, huge or split lines, bursts, late answers) and
however it reads, the window is closed within 1 s at a random moment, only the
peer's good rectangles are ever on screen, and the engine ends with exit code
0 and no peer left. A failing seed reruns alone with PEER_SEED."""

import os
import queue
import random
import subprocess
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from harness import BACKGROUND, EngineTest, Run, Workspace, process_state, screenshot, wait_until

SEEDS = range(1, 21)
CHAOS_MS = 3000
CLOSE_WITHIN = 1.0
# The colours of the peer's good rectangles (kChaosPalette in Peer.cpp).
PALETTE = {(200, 40, 40), (40, 200, 40), (40, 90, 220), (230, 200, 30)}
PARALLEL = max(1, min(5, (os.cpu_count() or 1) // 3))
# Without a window manager every window opens at the top left, and a shot of
# a covered window shows what covers it; so each run at once gets its own
# place along the bottom of the screen, away from other tests' windows, and
# is raised before each shot.
PLACES = queue.Queue()
for _place in range(PARALLEL):
    PLACES.put(_place)


def colours(shot):
    _, _, rgb = shot
    return set(zip(rgb[0::3], rgb[1::3], rgb[2::3]))


class Chaos(EngineTest):
    def run_seed(self, seed):
        """Problems found with this seed (empty when none), and how many
        screenshots showed a good rectangle."""
        choice = random.Random(seed)
        workspace = Workspace(self, main_class="Chaos", width=320, height=240)
        run = Run(self, workspace, peer_env={"PEER_SEED": str(seed), "PEER_CHAOS_MS": str(CHAOS_MS)})
        place = PLACES.get()
        try:
            return self.check_run(run, choice, place)
        finally:
            PLACES.put(place)

    def check_run(self, run, choice, place):
        try:
            run.find_window()
        except AssertionError as failure:
            return [str(failure)], 0
        screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                check=True, timeout=10).stdout.split()
        x, y = int(screen[0]) - 340 * (place + 1), int(screen[1]) - 260
        subprocess.run(["xdotool", "windowmove", run.window, str(max(0, x)), str(max(0, y))], check=True, timeout=10)
        problems = []
        drawn = 0
        # A moment inside the chaos, or just after it.
        close_at = time.monotonic() + choice.uniform(0.0, CHAOS_MS / 1000 + 0.5)
        while time.monotonic() < close_at - 0.3 and run.running():
            try:
                subprocess.run(["xdotool", "windowraise", run.window], check=True, timeout=10)
                seen = colours(screenshot(run.window))
            except Exception:  # the window may be going away; the exit checks below say why
                break
            # The engine clears every frame to the background, so an all-black
            # window is one not painted yet (just opened or just moved).
            if seen != {(0, 0, 0)}:
                stray = seen - PALETTE - {BACKGROUND}
                if stray:
                    problems.append(f"colours on screen that no good rectangle has: {sorted(stray)[:8]}")
                    break
                drawn += bool(seen & PALETTE)
            time.sleep(choice.uniform(0.0, 0.1))
        time.sleep(max(0.0, close_at - time.monotonic()))

        if not run.running():
            return problems + [f"the engine ended before the close request\n{run.output()}"], drawn
        asked = time.monotonic()
        run.request_close()
        try:
            code = run.process.wait(timeout=10)
        except Exception:
            run.kill()
            return problems + [f"no exit within 10 s of the close request\n{run.output()}"], drawn
        elapsed = time.monotonic() - asked
        if elapsed > CLOSE_WITHIN:
            problems.append(f"the close took {elapsed:.2f} s")
        if code != 0:
            problems.append(f"exit code {code}\n{run.output()}")
        left = [pid for pid in run.peer_pids() if process_state(pid) not in (None, "Z")]
        if left:
            problems.append(f"peers still running: {left}")
        return problems, drawn

    def test_seeds(self):
        with ThreadPoolExecutor(max_workers=PARALLEL) as pool:
            results = list(pool.map(self.run_seed, SEEDS))
        for seed, (problems, _) in zip(SEEDS, results):
            with self.subTest(seed=seed):
                self.assertEqual(problems, [])
        # The colour check means something only if good rectangles were seen.
        self.assertGreater(sum(drawn for _, drawn in results), 0, "no screenshot showed a good rectangle")


if __name__ == "__main__":
    unittest.main()
