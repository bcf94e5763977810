"""Sound through the real engine: the SDL disk driver writes what the engine
plays to a file (stereo 32-bit float at 48 kHz, at the pace of real time), and
the sound peer (sound_peer.py) sends the sound lines at known times, noting
the file's size as it sends them. Tones the test writes itself are found in
the file by their frequency and level; the time from a PLAY line to its first
sample is printed."""

import array
import json
import math
import os
import shutil
import struct
import threading
import unittest
import wave
from pathlib import Path

from harness import EngineTest, Run, Workspace

PEER = Path(__file__).resolve().parent / "sound_peer.py"
OGG = Path(__file__).resolve().parents[1] / "unit" / "data" / "tone440.ogg"
RATE = 48000
FRAME_BYTES = 8  # two float channels
AGREED = "PROTOCOL|2|sound"
INFO_PREFIX = "[Info] No audio device ("


def write_tone(path, frequency, seconds, amplitude, rate=RATE, channels=1):
    frames = int(seconds * rate)
    samples = array.array("h", (int(round(amplitude * 32767 * math.sin(2 * math.pi * frequency * i / rate)))
                                for i in range(frames) for _ in range(channels)))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(samples.tobytes())


def read_output(path):
    data = Path(path).read_bytes()
    samples = array.array("f")
    samples.frombytes(data[:len(data) // FRAME_BYTES * FRAME_BYTES])
    return samples[0::2], samples[1::2]


def onset(channel, start, threshold=0.01):
    """The first frame at or after start whose level passes threshold."""
    for i in range(max(start, 0), len(channel)):
        if abs(channel[i]) > threshold:
            return i
    return None


def frequency(channel, start, count):
    part = channel[start:start + count]
    ups = [i for i in range(1, len(part)) if part[i - 1] < 0.0 <= part[i]]
    if len(ups) < 2:
        return 0.0
    return (len(ups) - 1) * RATE / (ups[-1] - ups[0])


def rms(channel, start, count):
    part = channel[start:start + count]
    return math.sqrt(sum(v * v for v in part) / max(len(part), 1))


class Sound(EngineTest):
    def start(self, script, protocol=AGREED, driver="disk", files=None, fifo=False, extra_env=None):
        workspace = Workspace(self)
        peer_root = workspace.root / "peer"
        peer_root.mkdir()
        shutil.copy(PEER, peer_root / "dotnet")
        os.chmod(peer_root / "dotnet", 0o755)
        for name, make in (files or {}).items():
            make(workspace.game / name)
        self.output_file = workspace.root / "sound.raw"
        if fifo:
            os.mkfifo(self.output_file)
        self.peer_log = workspace.root / "sound-peer.log"
        env = {"DOTNET_ROOT": str(peer_root), "SDL_AUDIODRIVER": driver,  # None: SDL picks
               "SDL_DISKAUDIOFILE": str(self.output_file)}
        env.update(extra_env or {})
        peer_env = {"SOUND_PEER_SCRIPT": json.dumps(script), "SOUND_PEER_LOG": str(self.peer_log),
                    "SOUND_PEER_WATCH": str(self.output_file)}
        if protocol is not None:
            peer_env["SOUND_PEER_PROTOCOL"] = protocol
        run = Run(self, workspace, env=env, peer_env=peer_env)
        run.find_window()
        return run

    def finish(self, run, last_group):
        ok = lambda: any(r.get("group") == last_group for r in self.records())
        from harness import wait_until
        self.assertTrue(wait_until(ok, 30), run.output())
        self.assertEqual(run.close_and_wait(), 0, run.output())

    def assert_error_lines(self, run, expected):
        """As the harness has it, less the two lines SDL's disk driver writes itself."""
        lines = [line for line in run.stderr().splitlines() if line and not line.startswith("CRITICAL: ")]
        self.assertEqual(lines, ["[Error] " + line for line in expected], run.output())

    def records(self):
        try:
            return [json.loads(line) for line in self.peer_log.read_text().splitlines()]
        except OSError:
            return []

    def sent_at(self):
        """For each group the peer sent: the output frame the file had reached."""
        return {r["group"]: r["bytes"] // FRAME_BYTES for r in self.records() if "group" in r}

    def test_tones_play_sum_stop_loop_and_pan_as_sent(self):
        files = {
            "tone.wav": lambda p: write_tone(p, 440, 0.3, 0.25, rate=22050),   # resampled to 48 kHz
            "beep.wav": lambda p: write_tone(p, 1000, 0.05, 0.2),              # looped
            "music.wav": lambda p: write_tone(p, 660, 25.0, 0.25),             # long: streamed
            "tone.ogg": lambda p: shutil.copy(OGG, p),
        }
        script = [
            [0.3, ["SOUND|1|tone.wav", "SOUND|2|beep.wav", "SOUND|3|music.wav", "SOUND|4|tone.ogg"]],
            [0.8, ["PLAY|1|1|0|0"]],
            [1.4, ["PLAY|1|1|0|0", "PLAY|1|1|0|0"]],
            [2.0, ["PLAY|1|0.5|0|0"]],
            [2.6, ["PLAY|2|1|0|1"]],
            [3.2, ["STOP|2"]],
            [3.6, ["PLAY|1|1|-1|0"]],
            [4.2, ["PLAY|3|1|0|0"]],
            [4.8, ["STOP|3"]],
            [5.2, ["PLAY|4|1|0|0"]],
            [6.4, ["PLAY|1|1|0|0", "VOLUME|1|0.5"]],  # the Ogg tone of 1 s has ended
            [7.0, ["SOUND_FREE|1", "PLAY|1|1|0|0"]],
            [7.4, []],
        ]
        run = self.start(script, files=files)
        self.finish(run, len(script) - 1)
        self.assert_error_lines(run, [])
        self.assertNotIn(INFO_PREFIX, run.stdout())
        left, right = read_output(self.output_file)
        sent = self.sent_at()
        self.assertGreater(len(left), 6 * RATE, "the disk driver wrote about real time")

        def play(group, window=int(0.2 * RATE)):
            start = onset(left, sent[group])
            self.assertIsNotNone(start, f"group {group}: no sound after it was sent")
            return start, frequency(left, start + 200, window), rms(left, start + 200, window)

        latencies = []
        one = play(1)
        latencies.append(one[0] - sent[1])
        self.assertAlmostEqual(one[1], 440, delta=3)
        self.assertAlmostEqual(one[2], 0.25 / math.sqrt(2), delta=0.01)
        self.assertLess(rms(left, one[0] + int(0.35 * RATE), int(0.1 * RATE)), 0.001, "it ends")

        two = play(2)
        latencies.append(two[0] - sent[2])
        self.assertAlmostEqual(two[2], 2 * one[2], delta=0.02, msg="two overlapping plays sum")
        half = play(3)
        self.assertAlmostEqual(half[2], one[2] / 2, delta=0.01)

        loop = play(4)
        latencies.append(loop[0] - sent[4])
        self.assertAlmostEqual(loop[1], 1000, delta=5)
        stop = sent[5]
        # Far beyond the 50 ms sound: the loop repeated until STOP, then silence.
        self.assertAlmostEqual(rms(left, stop - int(0.2 * RATE), int(0.15 * RATE)), 0.2 / math.sqrt(2), delta=0.01)
        self.assertLess(rms(left, stop + int(0.1 * RATE), int(0.2 * RATE)), 0.001, "STOP silenced it")

        panned = play(6)
        self.assertAlmostEqual(panned[2], one[2], delta=0.01)
        self.assertLess(rms(right, panned[0], int(0.2 * RATE)), 0.001, "pan -1: nothing on the right")

        music = play(7)
        latencies.append(music[0] - sent[7])
        self.assertAlmostEqual(music[1], 660, delta=3)
        self.assertAlmostEqual(music[2], 0.25 / math.sqrt(2), delta=0.01)
        self.assertLess(rms(left, sent[8] + int(0.1 * RATE), int(0.2 * RATE)), 0.001, "the stream stopped")

        ogg = play(9)
        self.assertAlmostEqual(ogg[1], 440, delta=3)
        self.assertAlmostEqual(ogg[2], 0.5 / math.sqrt(2), delta=0.03)

        # VOLUME right after the PLAY: the playing voice follows it.
        softer = play(10)
        self.assertAlmostEqual(softer[2], one[2] / 2, delta=0.01)
        # A freed sound plays nothing.
        self.assertLess(rms(left, sent[11], int(0.4 * RATE)), 0.001)

        ms = [round(frames * 1000 / RATE, 1) for frames in latencies]
        print(f"\nPLAY to first sample in the output: {ms} ms (the file is written in 512-frame blocks)")
        self.assertTrue(all(frames >= 0 for frames in latencies), ms)

    def test_frames_go_on_while_the_device_opens_and_what_waited_for_it_plays(self):
        # The disk driver's file is a FIFO: its open blocks until the test reads, as a slow driver would.
        files = {"tone.wav": lambda p: write_tone(p, 440, 0.3, 0.25),
                 "music.wav": lambda p: write_tone(p, 660, 25.0, 0.25)}  # streamed
        script = [[0.2, ["SOUND|1|tone.wav", "SOUND|2|music.wav", "PLAY|1|1|-1|0", "PLAY|2|1|1|0",
                         "VOLUME|2|0.5"]],
                  [0.5, []],
                  [1.2, ["STOP|2"]],
                  [1.5, []]]
        run = self.start(script, files=files, fifo=True)
        received = bytearray()

        def read_all():
            with open(self.output_file, "rb") as fifo:
                while chunk := fifo.read(65536):
                    received.extend(chunk)

        reader = threading.Thread(target=read_all)
        try:
            from harness import wait_until
            went_on = wait_until(lambda: any(r.get("group") == 1 for r in self.records()), 10)
        finally:
            reader.start()  # the engine waits for it even to end
        self.assertTrue(went_on, "frames stopped while the device was opening\n" + run.output())
        self.finish(run, 3)
        reader.join(10)
        self.assertFalse(reader.is_alive())
        self.assert_error_lines(run, [])
        samples = array.array("f")
        samples.frombytes(bytes(received[:len(received) // FRAME_BYTES * FRAME_BYTES]))
        left, right = samples[0::2], samples[1::2]
        start = onset(left, 0)
        self.assertIsNotNone(start, "the whole sound, on the left")
        self.assertAlmostEqual(frequency(left, start + 200, int(0.2 * RATE)), 440, delta=3)
        start = onset(right, 0)
        self.assertIsNotNone(start, "the stream, on the right")
        self.assertAlmostEqual(frequency(right, start + 200, int(0.2 * RATE)), 660, delta=3)
        self.assertAlmostEqual(rms(right, start + 200, int(0.2 * RATE)), 0.25 / 2 / math.sqrt(2), delta=0.01,
                               msg="the VOLUME that waited with them")
        self.assertLess(rms(right, len(right) - int(0.1 * RATE), int(0.1 * RATE)), 0.001, "STOP silenced it")

    def test_with_no_thread_to_spare_the_frame_loop_opens_the_device_or_fills_the_streams(self):
        # From 1.5 s on the engine's main thread cannot start threads; the sound comes at 2.5 s.
        files = {"music.wav": lambda p: write_tone(p, 660, 25.0, 0.25)}  # streamed
        script = [[2.5, ["SOUND|1|music.wav", "PLAY|1|1|0|0"]], [3.3, ["STOP|1"]], [3.6, []]]
        for allowed, heard in ((1, True), (0, False)):
            with self.subTest(threads_allowed=allowed):
                limit = {"LD_PRELOAD": os.environ["VANTOREL_THREAD_LIMIT"], "VANTOREL_THREAD_LIMIT_MS": "1500",
                         "VANTOREL_THREAD_LIMIT_ALLOW": str(allowed),
                         "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
                run = self.start(script, files=files, extra_env=limit)
                self.finish(run, 2)
                self.assert_error_lines(run, [])
                info = [line for line in run.stdout().splitlines() if line.startswith(INFO_PREFIX)]
                left, _ = read_output(self.output_file) if self.output_file.exists() else ([], [])
                if heard:
                    # The opening thread started, the decode thread did not: the frame loop fills the stream.
                    self.assertEqual(info, [], run.output())
                    start = onset(left, 0)
                    self.assertIsNotNone(start)
                    # Far past the frames decoded when the voice started.
                    later = start + int(0.4 * RATE)
                    self.assertAlmostEqual(frequency(left, later, int(0.2 * RATE)), 660, delta=3)
                    self.assertAlmostEqual(rms(left, later, int(0.2 * RATE)), 0.25 / math.sqrt(2), delta=0.01)
                else:
                    # No opening thread: the frame loop opens the device itself, and SDL cannot start its own.
                    self.assertEqual(len(info), 1, run.output())
                    self.assertEqual(max(map(abs, left), default=0.0), 0.0)

    def test_files_it_cannot_use_are_one_error_line_each_and_the_game_goes_on(self):
        def garbage(path):
            path.write_bytes(b"RIFF\x10\x00\x00\x00WAVEfmt junk and more junk")

        files = {"garbage.wav": garbage, "folder.wav": lambda p: p.mkdir(),
                 "fifo.wav": lambda p: os.mkfifo(p), "text.ogg": lambda p: p.write_text("OggS but no more")}
        script = [
            [0.2, ["SOUND|1|missing.wav", "SOUND|2|garbage.wav", "SOUND|3|folder.wav", "SOUND|4|fifo.wav",
                   "SOUND|5|text.ogg", "PLAY|1|1|0|0", "PLAY|2|1|0|1", "PLAY|99|1|0|0", "STOP|98",
                   "VOLUME|97|1", "SOUND_FREE|96", "PLAY|1|x|0|0", "MASTER|nan"]],
            [0.8, []],
        ]
        run = self.start(script, files=files)
        self.finish(run, 1)
        self.assert_error_lines(run, [
            'Cannot load sound "missing.wav": not found.',
            'Cannot load sound "garbage.wav": not a sound.',
            'Cannot load sound "folder.wav": not a file.',
            'Cannot load sound "fifo.wav": not a file.',
            'Cannot load sound "text.ogg": not a sound.',
        ])
        left, right = read_output(self.output_file)
        self.assertEqual(max(map(abs, left), default=0.0), 0.0)
        frames = [r["frames"] for r in self.records() if "frames" in r]
        self.assertTrue(frames and frames[0] > 20, frames)

    def test_without_a_device_one_info_line_and_everything_goes_on(self):
        files = {"tone.wav": lambda p: write_tone(p, 440, 0.2, 0.25)}
        script = [[0.2, ["SOUND|1|tone.wav", "PLAY|1|1|0|1", "SOUND|2|tone.wav", "VOLUME|1|2", "MASTER|3"]],
                  [0.5, ["STOP|1", "SOUND|3|missing.wav", "PLAY|3|1|0|0", "SOUND_FREE|1"]],
                  [0.8, []]]
        run = self.start(script, driver="no-such-driver", files=files)
        self.finish(run, 2)
        info = [line for line in run.stdout().splitlines() if line.startswith(INFO_PREFIX)]
        self.assertEqual(len(info), 1, run.output())
        self.assertTrue(info[0].endswith("); sounds will be silent."), info[0])
        # A file it cannot use still says so: the game's author should know.
        self.assert_error_lines(run, ['Cannot load sound "missing.wav": not found.'])

        # A game that quits on the frame of its first sound: the line still comes, and before
        # the game's last words, which stay last.
        run = self.start([[1.0, ["SOUND|1|tone.wav", "QUIT"]]], protocol="PROTOCOL|2|sound,quit",
                         driver="no-such-driver", files=files,
                         extra_env={"SOUND_PEER_LAST": "LOG|Info|Game over."})
        self.assertEqual(run.wait_exit(), 0, run.output())
        lines = run.stdout().splitlines()
        self.assertEqual(lines[-1], "[Info] Game over.", run.output())
        self.assertEqual([line for line in lines if line.startswith(INFO_PREFIX)], lines[-2:-1], run.output())

        # What SDL finds on this machine by itself: a device, or (a server, CI)
        # the one line, and nothing on stderr from the libraries it tried.
        quiet = [[0.2, ["MASTER|0", "SOUND|1|tone.wav", "PLAY|1|1|0|0", "SOUND|2|tone.wav"]], [0.5, []]]
        run = self.start(quiet, driver=None, files=files)
        self.finish(run, 1)
        info = [line for line in run.stdout().splitlines() if line.startswith(INFO_PREFIX)]
        self.assertLessEqual(len(info), 1, run.output())
        self.assert_error_lines(run, [])

        # SDL's dummy driver is a device that plays nothing: no line at all.
        run = self.start(script, driver="dummy", files=files)
        self.finish(run, 2)
        self.assertNotIn(INFO_PREFIX, run.stdout())
        self.assert_error_lines(run, ['Cannot load sound "missing.wav": not found.'])

    def test_a_game_without_sound_opens_no_device_and_a_base_host_gets_other_lines(self):
        run = self.start([[0.2, ["RECT|0|0|10|10|255|0|0"]], [0.5, []]], driver="no-such-driver")
        self.finish(run, 1)
        self.assertNotIn(INFO_PREFIX, run.stdout())

        files = {"tone.wav": lambda p: write_tone(p, 440, 0.2, 0.25)}
        run = self.start([[0.2, ["SOUND|1|tone.wav", "PLAY|1|1|0|0"]], [0.5, []]], protocol=None, files=files)
        self.finish(run, 1)
        self.assertIn("[Info] [ScriptHost] SOUND|1|tone.wav\n", run.stdout())
        self.assertIn("[Info] [ScriptHost] PLAY|1|1|0|0\n", run.stdout())
        self.assertNotIn(INFO_PREFIX, run.stdout())
        self.assertFalse(self.output_file.exists(), "no device was opened")


if __name__ == "__main__":
    unittest.main()
