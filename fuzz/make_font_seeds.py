#!/usr/bin/env python3
"""Writes the seed fonts of the font_load target: a tiny TrueType font made here (three
glyphs: a box, a triangle for "A", and "B" made of the triangle; a kerning pair), and copies of it
damaged the ways fonts from outside are. The real faces come from the content pack at replay."""
import os
import struct
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "font_load")


def simple_glyph(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    out += struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
    out += bytes([0x01] * len(points))  # on the curve, both steps as 16-bit values
    x = y = 0
    dx, dy = b"", b""
    for px, py in points:
        dx += struct.pack(">h", px - x)
        dy += struct.pack(">h", py - y)
        x, y = px, py
    return out + dx + dy


def composite_glyph(component, dx, dy):
    # Arguments are 16-bit x/y offsets; no more components.
    return struct.pack(">hhhhh", -1, 0, 0, 900, 700) + struct.pack(">HHhh", 0x0003, component, dx, dy)


def pad(b):
    return b + b"\0" * (len(b) % 2)


def font(kern=True):
    glyphs = [
        simple_glyph([(50, 0), (50, 700), (550, 700), (550, 0)]),
        simple_glyph([(0, 0), (300, 700), (600, 0)]),
        composite_glyph(1, 100, 0),
    ]
    glyf, loca = b"", [0]
    for g in glyphs:
        glyf += pad(g)
        loca.append(len(glyf))
    tables = {}
    tables[b"glyf"] = glyf
    tables[b"loca"] = b"".join(struct.pack(">H", o // 2) for o in loca)
    head = struct.pack(">IIIIHH", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000)
    head += b"\0" * 16  # created, modified
    head += struct.pack(">hhhhHHhhh", 0, 0, 900, 700, 0, 8, 2, 0, 0)
    tables[b"head"] = head
    assert len(head) == 54
    hhea = struct.pack(">IhhhH", 0x00010000, 800, -200, 0, 700) + b"\0" * 22 + struct.pack(">H", 3)
    assert len(hhea) == 36
    tables[b"hhea"] = hhea
    tables[b"hmtx"] = struct.pack(">HhHhHh", 600, 0, 600, 0, 700, 0)
    tables[b"maxp"] = struct.pack(">IH", 0x00005000, 3)
    # Format 4: "A".."B" to glyphs 1..2 by delta, then the closing 0xFFFF segment.
    seg_ends, seg_starts, deltas = [0x42, 0xFFFF], [0x41, 0xFFFF], [(1 - 0x41) & 0xFFFF, 1]
    n = len(seg_ends)
    sub = struct.pack(">HHHHHHH", 4, 0, 0, 2 * n, 2, 0, 2)  # search fields as if for 1 segment
    sub += b"".join(struct.pack(">H", e) for e in seg_ends) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s in seg_starts)
    sub += b"".join(struct.pack(">H", d) for d in deltas)
    sub += b"\0\0" * n
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    if kern:
        # Version 0, one subtable: horizontal pairs, one pair ("A", "B") closer by 50 units.
        tables[b"kern"] = (struct.pack(">HH", 0, 1) + struct.pack(">HHH", 0, 14 + 6, 0x0001) +
                           struct.pack(">HHHH", 1, 6, 0, 0) + struct.pack(">HHh", 1, 2, -50))
    tags = sorted(tables)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 0, 0, 0)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        out += tag + struct.pack(">III", 0, offset + len(body), len(data))
        body += data + b"\0" * ((4 - len(data) % 4) % 4)
    return bytearray(out + body)


def entry(f, tag):
    for i in range(struct.unpack(">H", f[4:6])[0]):
        if f[12 + 16 * i:16 + 16 * i] == tag:
            return 12 + 16 * i
    raise KeyError(tag)


def table(f, tag):
    return struct.unpack(">I", f[entry(f, tag) + 8:entry(f, tag) + 12])[0]


def main():
    os.makedirs(HERE, exist_ok=True)
    seeds = {"tiny.ttf": font(), "tiny_no_kern.ttf": font(kern=False)}
    f = font()
    seeds["bad_cut_in_half.ttf"] = f[: len(f) // 2]
    f = font()[:32]
    f[4:6] = struct.pack(">H", 1)
    f[12:16] = b"cmap"
    f[20:24] = struct.pack(">I", 0x10000)
    seeds["bad_directory_points_nowhere.ttf"] = f
    f = font()
    glyph2 = table(f, b"glyf") + 2 * struct.unpack(">H", f[table(f, b"loca") + 4:table(f, b"loca") + 6])[0]
    f[glyph2 + 12:glyph2 + 14] = struct.pack(">H", 2)
    seeds["bad_composite_of_itself.ttf"] = f
    f = font()
    f[table(f, b"hhea") + 34:table(f, b"hhea") + 36] = b"\0\0"
    seeds["bad_no_long_metrics.ttf"] = f
    f = font()
    f[table(f, b"cmap") + 8:table(f, b"cmap") + 12] = struct.pack(">I", 0x7FFFFFF0)
    seeds["bad_cmap_outside.ttf"] = f
    f = font()
    glyph1 = table(f, b"glyf") + 2 * struct.unpack(">H", f[table(f, b"loca") + 2:table(f, b"loca") + 4])[0]
    f[glyph1 + 10:glyph1 + 12] = struct.pack(">H", 0xFFFE)  # 65535 points in a few bytes
    seeds["bad_points_past_the_glyph.ttf"] = f
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(bytes(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
