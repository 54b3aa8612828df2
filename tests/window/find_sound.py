#!/usr/bin/env python3
"""Counts the plays of a sound in the game's mixed audio output.

usage: find_sound.py OUTPUT.raw SOUND.wav

OUTPUT.raw is what SDL's disk audio driver wrote: the mixer's device, 44100 Hz, signed
16-bit little-endian stereo. SOUND.wav is one of the game's sounds: 44100 Hz, 16-bit
mono. A sound that plays alone at full volume comes out unchanged, each mono sample on
both channels; a sample may still be off by a step or two where another SDL build rounds
its conversion differently. A play is counted where the sound's loud part (its quiet
ends trimmed, as they may overlap the sound before or after it) lies on both channels
within that tolerance; overlapping plays of other sounds hide it.
Prints the number of plays found.
"""
import array
import sys
import wave

TOLERANCE = 2      # of 32768
QUIET = 256        # samples this close to silence at either end are not compared


def read_sound(path):
    with wave.open(path) as sound:
        if sound.getnchannels() != 1 or sound.getsampwidth() != 2 or sound.getframerate() != 44100:
            sys.exit(f"{path}: not 44100 Hz 16-bit mono")
        samples = array.array("h", sound.readframes(sound.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    loud = [i for i, value in enumerate(samples) if abs(value) > QUIET]
    if not loud:
        sys.exit(f"{path}: silent")
    return samples[loud[0]:loud[-1] + 1]


def read_output(path):
    with open(path, "rb") as output:
        data = output.read()
    samples = array.array("h", data[:len(data) - len(data) % 4])  # whole stereo frames only
    if sys.byteorder == "big":
        samples.byteswap()
    return samples[0::2], samples[1::2]


def matches_at(start, core, left, right, step):
    for k in range(0, len(core), step):
        if abs(left[start + k] - core[k]) > TOLERANCE or abs(right[start + k] - core[k]) > TOLERANCE:
            return False
    return True


def count_plays(core, left, right):
    # Candidates: where the loudest sample of the sound lies, within the tolerance.
    peak = max(range(len(core)), key=lambda k: abs(core[k]))
    low, high = core[peak] - TOLERANCE, core[peak] + TOLERANCE
    plays = 0
    next_free = 0
    for index, value in enumerate(left):
        if not low <= value <= high:
            continue
        start = index - peak
        if start < next_free or start + len(core) > len(left):
            continue
        # A quick look at every 61st sample first, then all of them.
        if matches_at(start, core, left, right, 61) and matches_at(start, core, left, right, 1):
            plays += 1
            next_free = start + len(core)
    return plays


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    core = read_sound(sys.argv[2])
    left, right = read_output(sys.argv[1])
    print(count_plays(core, left, right))


if __name__ == "__main__":
    main()
