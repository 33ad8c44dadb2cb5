"""The short sound effects, synthesised with sox at 48 kHz mono: the button click, the card's
flip swoosh, a soft chime for a found pair and a low "bwomp" for a miss, and a family of friendly
pick-up pops and boops.

Each recipe is a list of sox arguments after "-n -r 48000 -c 1 <out>"; the loudness is set
afterwards for the whole family alike.
"""

import os

from . import run

RATE = 48000

EFFECTS = {
    # A short bright tick of two falling partials.
    "click": ["synth", "0.035", "sine", "1800-900", "synth", "0.035", "sine", "mix", "2700-1300",
              "fade", "q", "0.001", "0.035", "0.03"],
    # Pop: a quick rising sine.
    "pickup_0": ["synth", "0.07", "sine", "350-1100", "fade", "q", "0.002", "0.07", "0.05"],
    # Higher pop with a touch of its octave.
    "pickup_1": ["synth", "0.08", "sine", "500-1500", "synth", "0.08", "sine", "mix", "1000-3000",
                 "vol", "0.8", "fade", "q", "0.002", "0.08", "0.06"],
    # Boop: a soft falling tone, triangle for a rounder colour.
    "pickup_2": ["synth", "0.11", "triangle", "900-420", "lowpass", "2500",
                 "fade", "q", "0.004", "0.11", "0.08"],
    # Bubble: a rising sine with a fast wobble.
    "pickup_3": ["synth", "0.12", "sine", "600-1300", "tremolo", "38", "60",
                 "fade", "q", "0.003", "0.12", "0.07"],
    # Bip: a bright short blip at a fixed pitch with a soft fifth above.
    "pickup_4": ["synth", "0.09", "sine", "1320", "synth", "0.09", "sine", "mix", "1980",
                 "vol", "0.7", "fade", "q", "0.002", "0.09", "0.075"],
    # Miss: a soft low falling "bwomp", rounder than the pops.
    "miss": ["synth", "0.3", "triangle", "460-240", "lowpass", "1600",
             "fade", "q", "0.01", "0.3", "0.22"],
    # Boing: a low rising sweep with vibrato.
    "pickup_5": ["synth", "0.16", "sine", "260-640", "synth", "0.16", "sine", "fmod", "18",
                 "fade", "q", "0.004", "0.16", "0.11"],
}


def _swoosh(work, out):
    """Card flip: a band-passed pink-noise swoosh with a short low tap as the card lands."""
    noise = os.path.join(work, "uncover_noise.wav")
    tap = os.path.join(work, "uncover_tap.wav")
    run.sox("-n", "-r", RATE, "-c", "1", "-b", "32", "-e", "floating-point", noise,
            "synth", "0.15", "pinknoise", "band", "-n", "3500", "2500", "highpass", "600",
            "fade", "h", "0.06", "0.15", "0.08")
    run.sox("-n", "-r", RATE, "-c", "1", "-b", "32", "-e", "floating-point", tap,
            "synth", "0.012", "sine", "220-140", "fade", "q", "0.001", "0.012", "0.01",
            "pad", "0.11", "0.028", "vol", "0.6")
    run.sox("-m", noise, tap, "-b", "32", "-e", "floating-point", out)


def _chime(work, out):
    """Match: a soft bell-like rising third (two sines with their octave, each fading out)."""
    notes = []
    for i, (freq, start) in enumerate([(1046.5, 0.0), (1318.5, 0.11)]):
        note = os.path.join(work, "match_{}.wav".format(i))
        run.sox("-n", "-r", RATE, "-c", "1", "-b", "32", "-e", "floating-point", note,
                "synth", "0.55", "sine", str(freq), "synth", "0.55", "sine", "mix", str(2 * freq),
                "vol", "0.6", "fade", "q", "0.004", "0.55", "0.5", "pad", str(start), "0")
        notes.append(note)
    run.sox("-m", *notes, "-b", "32", "-e", "floating-point", out, "trim", "0", "0.66")


def make(name, work):
    """Renders effect `name` as a 32-bit float WAV in work and returns its path."""
    out = os.path.join(work, name + "_raw.wav")
    if name == "uncover":
        _swoosh(work, out)
    elif name == "match":
        _chime(work, out)
    else:
        run.sox("-n", "-r", RATE, "-c", "1", "-b", "32", "-e", "floating-point", out,
                *EFFECTS[name])
    return out


NAMES = ["click", "uncover", "match", "miss"] + sorted(n for n in EFFECTS if n.startswith("pickup_"))
