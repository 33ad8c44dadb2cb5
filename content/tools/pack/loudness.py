"""Loudness of a sound file after ITU-R BS.1770 (K-weighted, gated), plus its sample peak.

sox decodes the file and applies the two K-weighting filters; the gating is done here. Clips
shorter than one 400 ms gating block are measured over their whole length as a single block,
so that short effects get a comparable number too.
"""

import array
import math
import operator

from . import run

RATE = 48000
# The K-weighting filters of BS.1770 for 48 kHz: a high shelf, then the RLB high-pass.
_SHELF = ("biquad 1.53512485958697 -2.69169618940638 1.19839281085285 "
          "1 -1.69065929318241 0.73248077421585")
_HIGHPASS = "biquad 1.0 -2.0 1.0 1 -1.99004745483398 0.99007225036621"


def _decode(path, channels, filtered):
    # The rate effect comes first: sox would otherwise convert after the filters, which are
    # designed for 48 kHz.
    args = [path, "-t", "raw", "-e", "floating-point", "-b", "32", "-", "rate", "-v", str(RATE)]
    if filtered:
        # sox runs its effects in fixed point: the shelf's boost would clip a loud clip, so it
        # works 12 dB down and the mean squares are scaled back up.
        args += ["vol", "0.25"] + _SHELF.split() + _HIGHPASS.split()
    raw = run.sox(*args)
    samples = array.array("f")
    samples.frombytes(raw)
    return samples


def channels_of(path):
    return int(run.run(["sox", "--i", "-c", path]).decode().strip())


def rate_of(path):
    return int(float(run.run(["sox", "--i", "-r", path]).decode().strip()))


_HEADROOM = 16.0  # power of the 0.25 gain taken before the filters


def _loudness(mean_square):
    mean_square *= _HEADROOM
    return -0.691 + 10.0 * math.log10(mean_square) if mean_square > 0 else -math.inf


def measure(path):
    """Returns dict(lufs, peak_dbfs, duration_s, channels, sample_rate) of the file."""
    channels = channels_of(path)
    plain = _decode(path, channels, False)
    weighted = _decode(path, channels, True)
    frames = len(weighted) // channels
    peak = max(max(plain, default=0.0), -min(plain, default=0.0))

    # Sum of squares per 100 ms step and channel; a 400 ms block is four steps.
    step = RATE // 10
    steps = []
    for s in range(0, frames - step + 1, step):
        total = 0.0
        for c in range(channels):
            seg = weighted[(s * channels + c):((s + step) * channels):channels]
            total += sum(map(operator.mul, seg, seg))
        steps.append(total)
    blocks = [sum(steps[i:i + 4]) / (4 * step) for i in range(len(steps) - 3)]
    if not blocks:
        whole = sum(map(operator.mul, weighted, weighted))
        lufs = _loudness(whole / max(1, frames))
    else:
        gated = [b for b in blocks if _loudness(b) > -70.0]
        if not gated:
            lufs = -math.inf
        else:
            relative = _loudness(sum(gated) / len(gated)) - 10.0
            gated = [b for b in gated if _loudness(b) > relative]
            lufs = _loudness(sum(gated) / len(gated))
    return {
        "lufs": lufs,
        "peak_dbfs": 20.0 * math.log10(peak) if peak > 0 else -math.inf,
        "duration_s": frames / RATE,
        "channels": channels,
        "sample_rate": rate_of(path),
    }
