#!/usr/bin/env python3
"""Makes the game's seven sounds: 44.1 kHz, 16-bit mono WAV files, all synthesised here.

    python3 sounds/generate.py           # writes the .wav files beside this script
    python3 sounds/generate.py --check   # exits 1 when a committed file differs from what it makes

Every sound starts and ends at silence with a short fade, so none of them clicks. The
swish uses noise from a fixed seed, so the output is the same on every run.
"""
import math
import os
import random
import struct
import sys
import wave
import io

RATE = 44100


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix_into(target, sound, start_seconds=0.0):
    start = int(round(start_seconds * RATE))
    if start + len(sound) > len(target):
        target.extend([0.0] * (start + len(sound) - len(target)))
    for i, value in enumerate(sound):
        target[start + i] += value


def tone(seconds, partials, attack=0.003, decay=None, vibrato=(0.0, 0.0)):
    """Sum of (frequency, amplitude) sines, a linear attack and an exponential decay
    (time constant in seconds; None holds the level)."""
    out = []
    rate_hz, depth = vibrato
    for i in range(int(round(seconds * RATE))):
        t = i / RATE
        wobble = 1.0 + depth * math.sin(2 * math.pi * rate_hz * t)
        value = sum(a * math.sin(2 * math.pi * f * wobble * t) for f, a in partials)
        level = min(1.0, t / attack) if attack > 0 else 1.0
        if decay is not None:
            level *= math.exp(-t / decay)
        out.append(value * level)
    return out


def finish(samples, peak, fade_in=0.002, fade_out=0.01):
    """Fades both ends to silence and scales the loudest sample to `peak` (0..1)."""
    n = len(samples)
    fade_in_n = max(1, int(fade_in * RATE))
    fade_out_n = max(1, int(fade_out * RATE))
    for i in range(min(fade_in_n, n)):
        samples[i] *= i / fade_in_n
    for i in range(min(fade_out_n, n)):
        samples[n - 1 - i] *= i / fade_out_n
    loudest = max(abs(s) for s in samples) or 1.0
    return [s * peak / loudest for s in samples]


def press_button():
    # A soft click: a quick, low-pitched knock that dies within a few tens of milliseconds.
    click = tone(0.06, [(1400, 1.0), (2100, 0.35), (700, 0.5)], attack=0.001, decay=0.008)
    return finish(click, 0.45, fade_in=0.001, fade_out=0.01)


def count():
    # A tick for each second of the countdown: a short wood-block like blip.
    tick = tone(0.12, [(1000, 1.0), (2000, 0.25), (3010, 0.12)], attack=0.002, decay=0.025)
    return finish(tick, 0.6)


def start():
    # A rising chime: three bell notes of a major chord, one after another.
    out = silence(0.45)
    for k, frequency in enumerate((784.0, 987.8, 1174.7)):
        bell = tone(0.45 - 0.07 * k, [(frequency, 1.0), (2 * frequency, 0.3), (3.01 * frequency, 0.1)],
                    attack=0.004, decay=0.12)
        mix_into(out, bell, 0.07 * k)
    return finish(out[: int(0.45 * RATE)], 0.6, fade_out=0.04)


def sute():
    # A short swish: noise through a resonant band-pass whose centre sweeps upwards,
    # swelling and fading.
    rng = random.Random(20261214)
    seconds = 0.28
    n = int(seconds * RATE)
    low = high = 0.0
    out = []
    for i in range(n):
        t = i / n
        centre = 600.0 + 4400.0 * t * t
        f = 2.0 * math.sin(math.pi * centre / RATE)
        damping = 0.5
        x = rng.uniform(-1.0, 1.0)
        # State-variable filter, band-pass output.
        low += f * high
        band_input = x - low - damping * high
        high += f * band_input
        envelope = math.sin(math.pi * t) ** 1.5
        out.append(high * envelope)
    return finish(out, 0.5, fade_in=0.005, fade_out=0.02)


def ac():
    # A bright "right" ding: a high bell with a quick shimmer.
    ding = tone(0.45, [(1568.0, 1.0), (3136.0, 0.4), (4704.0, 0.15), (2093.0, 0.3)],
                attack=0.002, decay=0.11)
    return finish(ding, 0.55, fade_out=0.05)


def wa():
    # A low "wrong" buzz: a rough, slightly wavering saw-like tone.
    partials = [(110.0 * k, 1.0 / k) for k in range(1, 16)] + [(116.5, 0.5)]
    buzz = tone(0.4, partials, attack=0.01, decay=None, vibrato=(9.0, 0.01))
    n = len(buzz)
    for i in range(n):
        buzz[i] *= max(0.0, 1.0 - (i / n) ** 3)
    return finish(buzz, 0.5, fade_out=0.03)


def judgeend():
    # A short fanfare: three quick notes leading to a held major chord.
    out = silence(1.3)

    def brass(frequency, seconds, decay):
        partials = [(frequency * k, 0.8 ** (k - 1) / k ** 0.5) for k in range(1, 7)]
        return tone(seconds, partials, attack=0.015, decay=decay, vibrato=(5.0, 0.003))

    for k, frequency in enumerate((523.3, 659.3, 784.0)):
        note = brass(frequency, 0.13, 0.2)
        mix_into(out, finish(note, 1.0, fade_in=0.005, fade_out=0.03), 0.13 * k)
    chord_start = 0.42
    chord = silence(0.85)
    for frequency in (1046.5, 1318.5, 1568.0):
        mix_into(chord, brass(frequency, 0.85, 0.45))
    mix_into(out, finish(chord, 1.2, fade_in=0.01, fade_out=0.25), chord_start)
    return finish(out[: int(1.3 * RATE)], 0.6, fade_out=0.05)


SOUNDS = {
    "pressbutton": press_button,
    "count": count,
    "start": start,
    "sute": sute,
    "ac": ac,
    "wa": wa,
    "judgeend": judgeend,
}


def wav_bytes(samples):
    frames = struct.pack("<%dh" % len(samples),
                         *(max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    return buffer.getvalue()


def main():
    check = "--check" in sys.argv[1:]
    folder = os.path.dirname(os.path.abspath(__file__))
    differing = []
    for name, make in SOUNDS.items():
        data = wav_bytes(make())
        path = os.path.join(folder, name + ".wav")
        if check:
            try:
                with open(path, "rb") as existing:
                    if existing.read() != data:
                        differing.append(name)
            except OSError:
                differing.append(name)
        else:
            with open(path, "wb") as out:
                out.write(data)
    if differing:
        print("sounds differ from the generator: " + ", ".join(differing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
