#!/usr/bin/env python3
"""Writes collect.wav beside this script: BasicGame's pick-up sound, a two-note
chime (B5 then E6, 0.2 s in all), 22050 Hz, 16-bit mono. The sample makes its
own sound rather than carry one from elsewhere; run this again after changing
the tone, and commit both files. The output is the same on every run."""

import math
import struct
import wave
from pathlib import Path

RATE = 22050
PEAK = 0.6  # of full scale: loud enough to hear, room for the engine's volume
NOTES = [(987.77, 0.06), (1318.51, 0.14)]  # Hz, seconds
ATTACK = 0.003  # seconds: a ramp in so the first sample does not click


def frequency_at(t):
    end = 0.0
    for frequency, length in NOTES:
        end += length
        if t < end:
            return frequency
    return NOTES[-1][0]


def samples():
    count = round(sum(length for _, length in NOTES) * RATE)
    phase = 0.0
    for i in range(count):
        t = i / RATE
        attack = min(1.0, t / ATTACK)
        # Dies away to nothing at the last sample.
        decay = (1.0 - i / (count - 1)) ** 2
        tone = math.sin(phase) + 0.25 * math.sin(3 * phase)
        yield round(PEAK / 1.25 * tone * attack * decay * 32767)
        # The phase runs on across the change of note, so there is no click there.
        phase += 2 * math.pi * frequency_at(t) / RATE


def main():
    path = Path(__file__).with_name("collect.wav")
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", value) for value in samples()))
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
