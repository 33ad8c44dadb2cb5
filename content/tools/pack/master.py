"""Final levels and encoding of every sound: measure, set the gain that reaches the kind's
loudness target without passing its peak ceiling, write WAV or Ogg Vorbis.
"""

import zlib

from . import loudness, run

# Loudness targets (LUFS, BS.1770) and sample-peak ceilings (dBFS) per kind. Voices sit on top,
# effects a little under them, music well below so that voices and effects stay clear over it.
TARGETS = {
    "voice": (-18.0, -1.5),
    "sfx": (-16.0, -1.0),
    "jingle": (-18.0, -1.5),
    "music": (-25.0, -1.5),
}


def finish(src, out, kind, work_wav):
    """Levels `src` (any sox-readable file) into `out` (.wav or .ogg); returns the gain in dB."""
    target, ceiling = TARGETS[kind]
    m = loudness.measure(src)
    gain = target - m["lufs"]
    if m["peak_dbfs"] + gain > ceiling:
        gain = ceiling - m["peak_dbfs"]
    if out.endswith(".wav"):
        run.sox(src, "-b", "16", "-e", "signed-integer", out, "gain", "{:.3f}".format(gain))
        return gain
    run.sox(src, "-b", "16", "-e", "signed-integer", work_wav, "gain", "{:.3f}".format(gain))
    # A serial number derived from the name keeps the Ogg bytes the same from run to run.
    serial = zlib.crc32(out.rsplit("/", 1)[-1].encode()) & 0x7FFFFFFF
    run.run(["oggenc", "-Q", "-q", "4", "--serial", serial, "-o", out, work_wav])
    return gain
