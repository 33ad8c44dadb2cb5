"""The music of the content pack: two background loops and the startup jingle, written as MIDI
here and rendered with fluidsynth and the General MIDI soundfont.

Loops: the body is rendered three times in a row and the middle pass is kept, so that the notes
and the reverb ringing over the end of a pass are already in the start of the next one, exactly
as when the player loops the file. At 48 kHz and 100 or 120 beats per minute the body is a whole
number of fluidsynth's 64-sample blocks, so every pass renders to the same samples and the seam
is clean. fluidsynth's own reverb and chorus run free-running modulators whose phase differs
from pass to pass, so loops are rendered dry and get sox's reverb, which is time-invariant.
"""

import os

from . import midi, run

RATE = 48000

_QUALITY = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}


def chord_tones(name, octave):
    """MIDI notes of a chord ("C", "Am", "Bb", "G7") with its root in the given octave."""
    root = name[0]
    rest = name[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    base = midi.pitch(root + str(octave))
    return [base + i for i in _QUALITY[rest]]


def parse_bar(text):
    """"E5/1 r/.5 G5/1.5" -> [(start, duration, note or None)] in beats."""
    out, t = [], 0.0
    for token in text.split():
        name, dur = token.split("/")
        dur = float(dur)
        out.append((t, dur, None if name == "r" else midi.pitch(name)))
        t += dur
    if abs(t - 4.0) > 1e-9:
        raise ValueError("bar of {} beats: {}".format(t, text))
    return out


def bar_chords(spec):
    """"F G" -> [(0, 2, "F"), (2, 2, "G")]; "C" -> [(0, 4, "C")]."""
    names = spec.split()
    length = 4.0 / len(names)
    return [(i * length, length, n) for i, n in enumerate(names)]


class Piece:
    def __init__(self, name, bpm, chords, melody, reverb):
        if len(chords) != len(melody):
            raise ValueError(name + ": chords and melody differ in length")
        self.name, self.bpm, self.chords, self.reverb = name, bpm, chords, reverb
        self.melody = [parse_bar(b) for b in melody]

    @property
    def beats(self):
        return 4 * len(self.chords)

    @property
    def seconds(self):
        return self.beats * 60.0 / self.bpm


def _setup(track, channel, program, volume, pan, reverb, chorus=0):
    track.program(channel, program)
    track.control(channel, 7, volume)
    track.control(channel, 10, pan)
    track.control(channel, 91, reverb)
    track.control(channel, 93, chorus)


def _home_arrangement(piece, passes):
    """Bright and bouncy: marimba tune, nylon guitar arpeggios, bass, shaker and side stick."""
    tr = midi.Track("home")
    tr.tempo(piece.bpm)
    _setup(tr, 0, 12, 112, 64, 50)    # marimba
    _setup(tr, 1, 73, 70, 72, 60, 20)  # flute, doubling the tune in the second half
    _setup(tr, 2, 24, 92, 44, 45, 10)  # nylon guitar
    _setup(tr, 3, 32, 100, 64, 20)    # acoustic bass
    _setup(tr, 9, 0, 70, 80, 40)      # percussion
    pattern = [(0, 3), (1, 3), (0, 4), (2, 4), (1, 4), (2, 4), (0, 4), (1, 3)]
    for p in range(passes):
        start = p * piece.beats
        for b, (spec, tune) in enumerate(zip(piece.chords, piece.melody)):
            t0 = start + 4 * b
            for (off, dur, note) in tune:
                if note is not None:
                    tr.note(0, t0 + off, dur * 0.9, note, 88)
                    if 8 <= b < 16:
                        tr.note(1, t0 + off, dur * 0.95, note - 12, 58)
            for (coff, clen, name) in bar_chords(spec):
                tones = {3: chord_tones(name, 3), 4: chord_tones(name, 4)}
                steps = int(clen * 2)
                for i in range(steps):
                    which, octave = pattern[i % 8]
                    tr.note(2, t0 + coff + i * 0.5, 0.9, tones[octave][which], 52 if i % 2 else 60)
                root = chord_tones(name, 2)
                tr.note(3, t0 + coff, min(1.5, clen - 0.1), root[0], 82)
                if clen == 4:
                    tr.note(3, t0 + 2, 1.5, root[2], 74)
            for i in range(8):
                tr.note(9, t0 + i * 0.5, 0.25, 70, 30 if i % 2 else 22)
            tr.note(9, t0 + 1, 0.25, 37, 28)
            tr.note(9, t0 + 3, 0.25, 37, 28)
    return [tr]


def _game_arrangement(piece, passes):
    """Calm, so that it does not tire during a long table: music box, harp, soft strings, bass."""
    tr = midi.Track("game")
    tr.tempo(piece.bpm)
    _setup(tr, 0, 10, 100, 64, 60)   # music box
    _setup(tr, 1, 46, 84, 48, 50)    # harp
    _setup(tr, 2, 49, 62, 80, 70)    # slow strings
    _setup(tr, 3, 32, 92, 64, 20)    # acoustic bass
    for p in range(passes):
        start = p * piece.beats
        for b, (spec, tune) in enumerate(zip(piece.chords, piece.melody)):
            t0 = start + 4 * b
            for (off, dur, note) in tune:
                if note is not None:
                    tr.note(0, t0 + off, dur, note, 78)
            for (coff, clen, name) in bar_chords(spec):
                low, high = chord_tones(name, 3), chord_tones(name, 4)
                arp = [low[0], low[1], low[2], high[0]]
                for i in range(int(clen)):
                    tr.note(1, t0 + coff + i, 0.95, arp[i % 4], 46 if i % 2 else 52)
                for n in high:
                    tr.note(2, t0 + coff, clen - 0.05, n, 34)
                root = chord_tones(name, 2)
                tr.note(3, t0 + coff, min(2.0, clen) - 0.1, root[0], 64)
                if clen == 4:
                    tr.note(3, t0 + 2, 1.9, root[2], 56)
    return [tr]


HOME = Piece(
    "home", 120,
    ["C", "Am", "F", "G", "C", "Am", "F G", "C",
     "F", "G", "Em", "Am", "F", "G", "C", "C",
     "F", "G", "F", "G"],
    ["E5/1 E5/1 G5/1.5 E5/.5", "C5/1 D5/1 E5/2", "F5/1 F5/1 A5/1.5 F5/.5", "D5/1 E5/1 D5/2",
     "E5/1 E5/1 G5/1.5 E5/.5", "A5/1 G5/1 E5/2", "F5/1 A5/1 G5/1 B4/1", "C5/3 r/1",
     "A5/.5 G5/.5 F5/1 C5/1 F5/1", "G5/.5 F5/.5 D5/1 B4/1 D5/1", "E5/.5 F5/.5 G5/1 B5/1 G5/1",
     "A5/1.5 G5/.5 E5/2", "F5/1 A5/1 C6/1 A5/1", "G5/1 D5/1 B4/1 D5/1", "C5/1 E5/1 G5/2",
     "E5/1 D5/1 C5/2",
     "r/2 A4/1 C5/1", "B4/1 D5/1 G5/2", "A5/1 G5/1 F5/1 A4/1", "B4/1 C5/.5 D5/.5 r/2"],
    reverb=30)

GAME = Piece(
    "game", 100,
    ["F", "C", "Dm", "Bb", "F", "C", "Bb C", "F",
     "Dm", "Bb", "F", "C", "Dm", "Bb", "Gm", "C"],
    ["A5/2 C6/2", "G5/3 r/1", "F5/2 A5/2", "D5/3 r/1",
     "C5/1 F5/1 A5/2", "G5/1 E5/1 C5/2", "D5/2 E5/2", "F5/3 r/1",
     "A5/1 G5/1 F5/2", "F5/1 D5/1 Bb4/2", "C5/2 A5/2", "G5/3 r/1",
     "F5/1 E5/1 D5/2", "D5/1 F5/1 Bb5/2", "A5/1 G5/1 D5/2", "E5/2 G5/1 r/1"],
    reverb=45)

LOOPS = [(HOME, _home_arrangement), (GAME, _game_arrangement)]


def _render(mid, wav, effects=True):
    dry = [] if effects else ["-R", "0", "-C", "0"]
    run.run(["fluidsynth", "-q", "-ni"] + dry +
            ["-g", "0.5", "-r", RATE, "-F", wav, run.SOUNDFONT, mid])


def render_loop(piece, arrangement, work):
    """Writes <work>/<name>.mid, renders it and returns the WAV of exactly one seamless pass."""
    samples = piece.seconds * RATE
    if abs(samples - round(samples)) > 1e-6 or round(samples) % 64:
        raise ValueError(piece.name + ": loop is not a whole number of 64-sample blocks")
    samples = int(round(samples))
    mid = os.path.join(work, piece.name + ".mid")
    midi.write(mid, arrangement(piece, 3))
    dry = os.path.join(work, piece.name + "_3x_dry.wav")
    _render(mid, dry, effects=False)
    one = os.path.join(work, piece.name + "_loop.wav")
    run.sox(dry, "-e", "floating-point", "-b", "32", one, "reverb", piece.reverb, "50", "80",
            "trim", "{}s".format(samples), "{}s".format(samples))
    os.remove(dry)  # 23 MB of three passes; the MIDI file beside it makes it again
    return one, samples


def render_jingle(work):
    """A 2.8 s cheerful rise to a bright chord: marimba and glockenspiel over pizzicato and bass."""
    tr = midi.Track("jingle")
    tr.tempo(120)
    _setup(tr, 0, 12, 110, 56, 50)   # marimba
    _setup(tr, 1, 9, 96, 72, 70)     # glockenspiel
    _setup(tr, 2, 45, 96, 64, 40)    # pizzicato strings
    _setup(tr, 3, 32, 100, 64, 20)   # bass
    _setup(tr, 4, 48, 70, 64, 80)    # strings swell under the final chord
    _setup(tr, 9, 0, 80, 64, 60)
    rise = ["C5", "E5", "G5", "C6"]
    for i, n in enumerate(rise):
        tr.note(0, 0.5 * i, 0.45, n, 92)
        tr.note(2, 0.5 * i, 0.3, midi.pitch(n) - 12, 80)
    for n in ["C5", "E5", "G5", "C6"]:
        tr.note(0, 2.0, 1.8, n, 96)
        tr.note(4, 2.0, 2.4, midi.pitch(n) - 12, 60)
    for i, n in enumerate(["G6", "C7", "E7", "G7"]):
        tr.note(1, 2.0 + 0.25 * i, 1.2, n, 70 - 6 * i)
    tr.note(3, 0.0, 1.8, "C3", 90)
    tr.note(3, 2.0, 2.0, "C3", 96)
    tr.note(9, 2.0, 0.5, 55, 48)      # splash cymbal on the chord
    for i in range(4):
        tr.note(9, 0.5 * i, 0.25, 81, 50)  # open triangle on the rise
    mid = os.path.join(work, "jingle.mid")
    midi.write(mid, [tr])
    raw = os.path.join(work, "jingle_raw.wav")
    _render(mid, raw)
    out = os.path.join(work, "jingle_cut.wav")
    run.sox(raw, out, "trim", "0", "2.8", "fade", "q", "0.002", "2.8", "0.7")
    return out
