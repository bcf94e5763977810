"""vantorel.exe under Wine with sounds: a WAV and an Ogg file load and play,
looped and stopped, without an error line; the output is Wine's wave device or,
where Wine has none (no sound server here), the one line that says so. A file
it cannot use is one error line, and the game goes on."""

import math
import shutil
import struct
import unittest
import wave
from pathlib import Path

from wine_harness import Run, WineTest, Workspace

OGG = Path(__file__).resolve().parents[1] / "unit" / "data" / "tone440.ogg"
INFO_PREFIX = "[Info] No audio device ("


def write_tone(path, seconds=0.3, rate=44100):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(int(seconds * rate))))


class SoundUnderWine(WineTest):
    def assert_error_lines(self, run, expected):
        """As the harness has it, less what ALSA itself writes when Wine's audio
        driver finds no sound card (as on a server): those lines are not the engine's."""
        lines = [line for line in run.stderr_lines() if line and not line.startswith("ALSA lib ")]
        self.assertEqual(lines, ["[Error] " + e for e in expected], run.output())

    def run_with(self, lines, frames=40):
        workspace = Workspace(self)
        write_tone(workspace.game / "tone.wav")
        shutil.copy(OGG, workspace.game / "tone.ogg")
        # Sent once, before READY, right after the answer to the offer.
        run = Run(self, workspace, peer_env={"PEER_PROTOCOL_LINE": "\n".join(["PROTOCOL|2|sound"] + lines)})
        run.find_window()
        run.wait_for_frames(frames)
        self.assertEqual(run.close_and_wait(), 0, run.output())
        return run

    def test_sounds_load_and_play_without_an_error(self):
        run = self.run_with(["SOUND|1|tone.wav", "SOUND|2|tone.ogg", "PLAY|1|1|0|0", "PLAY|1|0.5|-1|1",
                             "PLAY|2|1|1|0", "VOLUME|1|2", "MASTER|0.5", "STOP|1", "SOUND_FREE|2"])
        self.assert_error_lines(run, [])
        info = [line for line in run.stdout_lines() if line.startswith(INFO_PREFIX)]
        self.assertLessEqual(len(info), 1, run.output())
        print(f"\nUnder Wine: {info[0] if info else 'a wave device played the sounds'}")

    def test_a_file_it_cannot_use_is_one_error_line(self):
        run = self.run_with(["SOUND|1|missing.wav", "SOUND|2|project.json", "PLAY|1|1|0|0", "PLAY|2|1|0|1"])
        self.assert_error_lines(run, ['Cannot load sound "missing.wav": not found.',
                                      'Cannot load sound "project.json": not a sound.'])


if __name__ == "__main__":
    unittest.main()
