"""A small Standard MIDI File writer (format 1) for the music of the content pack.

Times are in beats (quarter notes); note names like "C4" (middle C = 60), "F#3", "Bb4".
"""

import struct

PPQ = 480
_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """MIDI note number of a note name ("C4" = 60, "Bb3" = 58, "F#5" = 78)."""
    step = _STEPS[name[0].upper()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name=""):
        self.events = []  # (tick, order, bytes); order keeps note-offs before note-ons at a tick
        if name:
            data = name.encode("ascii")
            self.events.append((0, 0, b"\xff\x03" + _varlen(len(data)) + data))

    @staticmethod
    def _tick(beats):
        return int(round(beats * PPQ))

    def tempo(self, bpm, at=0.0):
        usec = int(round(60_000_000 / bpm))
        self.events.append((self._tick(at), 0, b"\xff\x51\x03" + usec.to_bytes(3, "big")))

    def program(self, channel, program, at=0.0):
        self.events.append((self._tick(at), 1, bytes([0xC0 | channel, program])))

    def control(self, channel, controller, value, at=0.0):
        self.events.append((self._tick(at), 1, bytes([0xB0 | channel, controller, value])))

    def note(self, channel, start, duration, note, velocity):
        if isinstance(note, str):
            note = pitch(note)
        on, off = self._tick(start), self._tick(start + duration)
        self.events.append((on, 2, bytes([0x90 | channel, note, velocity])))
        self.events.append((off, 0, bytes([0x80 | channel, note, 0])))

    def encode(self):
        body = bytearray()
        now = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += _varlen(tick - now) + data
            now = tick
        body += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write(path, tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    with open(path, "wb") as f:
        f.write(header + b"".join(t.encode() for t in tracks))
