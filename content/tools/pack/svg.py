"""SVG helpers for the pictures: the emoji artwork from the npm package, shape snippets, and the
rendering of one picture to a PNG (rsvg-convert, then ImageMagick for the palette and for bytes
that do not change from run to run).
"""

import json
import math
import os
import re
import struct

from . import run

EMOJI_PACKAGE = "@iconify-json/fluent-emoji"


class Emoji:
    """The icon bodies of the Fluent Emoji set, keyed by icon name."""

    def __init__(self, node_modules, names):
        path = os.path.join(node_modules, EMOJI_PACKAGE, "icons.json")
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.width, self.height = data.get("width", 16), data.get("height", 16)
        self.icons = {}
        for name in names:
            if name not in data["icons"]:
                raise KeyError("emoji '{}' is not in {}".format(name, path))
            self.icons[name] = data["icons"][name]
        with open(os.path.join(node_modules, EMOJI_PACKAGE, "package.json"), encoding="utf-8") as f:
            self.version = json.load(f)["version"]

    def place(self, name, x, y, size, prefix):
        """The icon as a nested <svg> filling the square (x, y, size); its ids get `prefix` so
        that several icons and our own gradients can share one document."""
        icon = self.icons[name]
        w, h = icon.get("width", self.width), icon.get("height", self.height)
        body = prefix_ids(icon["body"], prefix)
        return ('<svg x="{}" y="{}" width="{}" height="{}" viewBox="{} {} {} {}">{}</svg>'.format(
            x, y, size, size, icon.get("left", 0), icon.get("top", 0), w, h, body))


def prefix_ids(body, prefix):
    body = re.sub(r'id="([^"]+)"', lambda m: 'id="{}{}"'.format(prefix, m.group(1)), body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: "url(#{}{})".format(prefix, m.group(1)), body)
    return re.sub(r'href="#([^"]+)"', lambda m: 'href="#{}{}"'.format(prefix, m.group(1)), body)


def document(width, height, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="{0}" height="{1}" viewBox="0 0 {0} {1}"><defs>{2}</defs>{3}</svg>\n'.format(
                width, height, defs, body))


def linear(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join('<stop offset="{}" stop-color="{}"{}/>'.format(
        o, c, ' stop-opacity="{}"'.format(a) if a is not None else "")
        for (o, c, a) in [(st + (None,))[:3] for st in stops])
    return '<linearGradient id="{}" x1="{}" y1="{}" x2="{}" y2="{}">{}</linearGradient>'.format(
        gid, x1, y1, x2, y2, s)


def radial(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user_space=False):
    s = "".join('<stop offset="{}" stop-color="{}"{}/>'.format(
        o, c, ' stop-opacity="{}"'.format(a) if a is not None else "")
        for (o, c, a) in [(st + (None,))[:3] for st in stops])
    focus = ' fx="{}" fy="{}"'.format(fx, fy) if fx is not None else ""
    if user_space:
        focus += ' gradientUnits="userSpaceOnUse"'
    return '<radialGradient id="{}" cx="{}" cy="{}" r="{}"{}>{}</radialGradient>'.format(
        gid, cx, cy, r, focus, s)


def blur_filter(fid, deviation, extent=0.3):
    e = extent
    return ('<filter id="{}" x="{}" y="{}" width="{}" height="{}">'
            '<feGaussianBlur stdDeviation="{}"/></filter>'.format(
                fid, -e, -e, 1 + 2 * e, 1 + 2 * e, deviation))


def star_path(cx, cy, outer, inner, points=5, rotation=-90.0):
    """A star polygon (points tips) as path data."""
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180.0 / points)
        out.append("{:.2f},{:.2f}".format(cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + " L".join(out) + " Z"


def sparkle_path(cx, cy, r, waist=0.22):
    """A four-pointed twinkle with concave sides."""
    w = r * waist
    return ("M{0},{1} Q{2},{3} {4},{5} Q{2},{6} {0},{7} Q{8},{6} {9},{5} Q{8},{3} {0},{1} Z"
            .format(cx, cy - r, cx + w, cy - w, cx + r, cy, cy + w, cy + r, cx - w, cx - r))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


# ImageMagick writes the same bytes every run only without its date and time chunks.
_STABLE_PNG = ["-strip", "-define", "png:exclude-chunks=date,time,tIME,tEXt,zTXt,iTXt",
               "-define", "png:compression-level=9"]


def finish_png(src, out, colors=None, dither=False):
    """Writes `src` to `out`, reduced to a palette of `colors` when given (alpha kept)."""
    args = ["convert", src]
    if colors:
        args += (["-dither", "FloydSteinberg"] if dither else ["+dither"]) + ["-colors", colors]
    run.run(args + _STABLE_PNG + ["-depth", "8", out])


def render(svg_text, svg_path, out, width, height, colors=None, dither=False):
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    raw = svg_path[:-4] + "_rsvg.png"
    run.run(["rsvg", "-w", width, "-h", height, "-o", raw, svg_path])
    finish_png(raw, out, colors, dither)
