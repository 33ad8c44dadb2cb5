"""Every picture of the content pack, drawn as SVG here (with the Fluent Emoji artwork for card
faces and avatars) and rendered to PNG.

Style for children of 3 to 7: bright colours, round shapes, soft shading, white icons on round
buttons, nothing to read. Each entry is a Picture; make_pack renders them in parallel.
"""

import math
import random

from .svg import blur_filter, linear, radial, sparkle_path, star_path, document

# Card subjects: file name -> emoji icon. Distinct shapes and colours, nameable by a small child,
# and none that a child could take for another: one orange cat-like face (the lion), one red
# round fruit (the strawberry, and no red spotted beetle beside it), and no player's avatar.
CARDS = {
    "dog": "dog-face", "sunflower": "sunflower", "house": "house", "carrot": "carrot",
    "frog": "frog", "lion": "lion", "panda": "panda", "rabbit": "rabbit-face",
    "unicorn": "unicorn", "owl": "owl", "turtle": "turtle", "elephant": "elephant",
    "butterfly": "butterfly", "guitar": "guitar", "pig": "pig-face", "penguin": "penguin",
    "chick": "front-facing-baby-chick", "whale": "spouting-whale", "snail": "snail",
    "dinosaur": "sauropod", "sailboat": "sailboat", "strawberry": "strawberry",
    "banana": "banana", "ball": "soccer-ball", "kite": "kite", "rocket": "rocket",
}
AVATARS = {0: "child", 1: "bear"}
EMOJI_NAMES = sorted(set(CARDS.values()) | set(AVATARS.values()))

# Slot colours: the panel, the avatar ring and the arm of each player slot.
SLOT = {0: ("#5BB8FF", "#1F7FE0", "#16599E"), 1: ("#FFC04D", "#F7871E", "#B85A0C")}
CORAL = ("#FF8E72", "#FF6358", "#C9403E")


class Picture:
    def __init__(self, path, kind, width, height, svg, colors=None, dither=False, meta=None):
        self.path, self.kind, self.width, self.height = path, kind, width, height
        self.svg, self.colors, self.dither, self.meta = svg, colors, dither, dict(meta or {})


# --- cards -----------------------------------------------------------------------------------

CARD = 256
_CARD_BOX = (10, 8, 236, 236, 30)  # x, y, w, h, corner radius of the card inside its picture


def _card_shape(fill, stroke, defs_id):
    x, y, w, h, r = _CARD_BOX
    return ('<rect x="{x}" y="{sy}" width="{w}" height="{h}" rx="{r}" fill="#4a2a10" '
            'opacity="0.32" filter="url(#{d}sh)"/>'
            '<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{f}" stroke="{s}" '
            'stroke-width="3"/>').format(x=x, y=y, sy=y + 5, w=w, h=h, r=r, f=fill, s=stroke,
                                         d=defs_id)


def card_face(subject, emoji):
    defs = (blur_filter("csh", 4) +
            linear("cface", [(0, "#FFFFFF"), (1, "#F3EEE6")]))
    size = 184
    cx, cy = _CARD_BOX[0] + _CARD_BOX[2] / 2, _CARD_BOX[1] + _CARD_BOX[3] / 2
    body = (_card_shape("url(#cface)", "#E6D9C8", "c") +
            emoji.place(CARDS[subject], cx - size / 2, cy - size / 2, size, "e_"))
    return Picture("sprites/cards/{}.png".format(subject), "card_face", CARD, CARD,
                   document(CARD, CARD, body, defs), colors=256,
                   meta={"subject": subject, "emoji": CARDS[subject],
                         "card_rect": list(_CARD_BOX[:4]),
                         "picture_rect": [cx - size / 2, cy - size / 2, size, size]})


def paw(cx, cy, scale, fill, opacity=1.0, rotate=0.0):
    """A paw print: a rounded palm pad under four toe beans, about 100 * scale wide."""
    toes = [(-36, -34, 13, 16, -20), (-13, -50, 14, 17, -6), (13, -50, 14, 17, 6),
            (36, -34, 13, 16, 20)]
    parts = ['<path d="M0,-14 C22,-14 40,6 40,22 C40,38 26,42 14,40 C6,39 -6,39 -14,40 '
             'C-26,42 -40,38 -40,22 C-40,6 -22,-14 0,-14 Z"/>']
    for (x, y, rx, ry, rot) in toes:
        parts.append('<ellipse cx="{}" cy="{}" rx="{}" ry="{}" transform="rotate({} {} {})"/>'
                     .format(x, y, rx, ry, rot, x, y))
    return ('<g transform="translate({} {}) rotate({}) scale({})" fill="{}" opacity="{}">{}</g>'
            .format(cx, cy, rotate, scale, fill, opacity, "".join(parts)))


def card_back():
    x, y, w, h, r = _CARD_BOX
    defs = (blur_filter("csh", 4) +
            linear("cback", [(0, CORAL[0]), (1, CORAL[1])]) +
            '<clipPath id="cclip"><rect x="{}" y="{}" width="{}" height="{}" rx="{}"/></clipPath>'
            .format(x, y, w, h, r))
    rng = random.Random(7)
    small = []
    for row in range(5):
        for col in range(5):
            px = x + 12 + col * 54 + (27 if row % 2 else 0)
            py = y + 20 + row * 52
            small.append(paw(px, py, 0.22, "#FFFFFF", 0.16, rng.uniform(-30, 30)))
    body = (_card_shape("url(#cback)", CORAL[2], "c") +
            '<g clip-path="url(#cclip)">{}</g>'.format("".join(small)) +
            '<rect x="{}" y="{}" width="{}" height="{}" rx="{}" fill="none" stroke="#FFFFFF" '
            'stroke-opacity="0.75" stroke-width="6"/>'.format(
                x + 14, y + 14, w - 28, h - 28, r - 12) +
            '<circle cx="{}" cy="{}" r="70" fill="#FFFFFF" opacity="0.18"/>'.format(
                x + w / 2, y + h / 2 + 4) +
            paw(x + w / 2, y + h / 2 + 10, 1.12, "#FFFFFF"))
    return Picture("sprites/cards/back.png", "card_back", CARD, CARD,
                   document(CARD, CARD, body, defs), colors=256,
                   meta={"card_rect": list(_CARD_BOX[:4])})


# --- bear arm --------------------------------------------------------------------------------

# The arm is long enough to reach a card of the top row from beyond the bottom edge of a 4:3
# screen, so that it never ends in sight.
ARM_W, ARM_H = 320, 2200
ARM_ELBOW = 920  # where the arm stops widening and goes on straight
ARM_PAW = (160, 214)  # centre of the palm in the picture, pixels from the top left
ARM_PIVOT_FROM_TOP = 90  # the point the game places at the card (the scene's sprite pivot)
_TOE_ANGLES = (-152, -114, -66, -28)
# The top of the highest toe, fur included (the fur filter displaces the outline by up to 6 px).
ARM_TOE_TOP = int(min(ARM_PAW[1] + 104 * math.sin(math.radians(a)) for a in _TOE_ANGLES) - 38 - 6)


def _shade(hex_colour, factor):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if factor >= 1:
        r, g, b = (int(c + (255 - c) * (factor - 1)) for c in (r, g, b))
    else:
        r, g, b = (int(c * factor) for c in (r, g, b))
    return "#{:02X}{:02X}{:02X}".format(r, g, b)


def _polar(centre, radius, degrees, dy=0.0):
    a = math.radians(degrees)
    return centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a) + dy


def bear_arm(slot, base):
    """A furry bear arm reaching up from the bottom edge, the palm with its pads facing us.

    The outline is made fuzzy by a displacement filter; the fur inside is short strokes that
    follow the arm and fan out over the paw, lit from the upper left."""
    cx, cy = ARM_PAW
    # Paw: a broad rounded pad with four toe lumps on top; arm: widening towards the elbow.
    silhouette = ('M52,{h} L52,{e} C58,720 74,520 92,336 C58,312 44,270 46,222 C48,150 96,104 '
                  '160,104 C224,104 272,150 274,222 C276,270 262,312 228,336 C246,520 262,720 '
                  '268,{e} L268,{h} Z'.format(h=ARM_H + 20, e=ARM_ELBOW))
    toes = "".join('<circle cx="{:.1f}" cy="{:.1f}" r="38"/>'.format(*_polar((cx, cy), 104, a))
                   for a in _TOE_ANGLES)
    dark, darker = _shade(base, 0.7), _shade(base, 0.5)
    light, lighter = _shade(base, 1.2), _shade(base, 1.45)
    defs = (
        '<filter id="fur" x="-10%" y="-5%" width="120%" height="110%">'
        '<feTurbulence type="fractalNoise" baseFrequency="0.16" numOctaves="2" seed="{}" '
        'result="n"/><feDisplacementMap in="SourceGraphic" in2="n" scale="12" '
        'xChannelSelector="R" yChannelSelector="G"/></filter>'.format(4 + slot) +
        blur_filter("ashadow", 9) + blur_filter("soft", 10) +
        '<clipPath id="armclip"><path d="{}"/>{}</clipPath>'.format(silhouette, toes) +
        linear("armshade", [(0, "#000000", 0.45), (0.22, "#000000", 0.08), (0.42, "#FFFFFF", 0.18),
                            (0.62, "#000000", 0.0), (0.86, "#000000", 0.22), (1, "#000000", 0.5)],
               0, 0, 1, 0) +
        linear("armdepth", [(0, "#000000", 0.0), (0.6, "#000000", 0.0), (1, "#000000", 0.3)]) +
        radial("palm", [(0, lighter), (0.75, light), (1, light, 0.0)]) +
        radial("padg", [(0, "#F4A0AE"), (1, "#CC6474")], 0.42, 0.32, 0.75))
    rng = random.Random(100 + slot)
    strands = []
    for _ in range(1100 * ARM_H // 900):
        x, y = rng.uniform(40, 280), rng.uniform(80, ARM_H)
        if y < 330:
            # Over the paw the fur radiates from the palm.
            a = math.atan2(y - cy, x - cx) + rng.uniform(-0.35, 0.35)
            length = rng.uniform(7, 12)
        else:
            a = math.radians(90 + rng.uniform(-14, 14) + (x - 160) * 0.06)
            length = rng.uniform(10, 18)
        # Lit from the upper left: highlights on the left half, darker strands towards the right.
        side = (x - 60) / 200.0
        if rng.random() > side + 0.15:
            colour = lighter
        else:
            colour = darker if rng.random() < side else dark
        x2, y2 = x + math.cos(a) * length, y + math.sin(a) * length
        bend = rng.uniform(-3, 3)
        strands.append('<path d="M{:.1f},{:.1f} Q{:.1f},{:.1f} {:.1f},{:.1f}" stroke="{}" '
                       'stroke-opacity="{:.2f}"/>'.format(
                           x, y, (x + x2) / 2 + bend, (y + y2) / 2 - bend, x2, y2, colour,
                           rng.uniform(0.16, 0.36)))
    pad = ('<path d="M{0},{1} C{2},{1} {3},{4} {3},{5} C{3},{6} {7},{8} {0},{9} '
           'C{10},{8} {11},{6} {11},{5} C{11},{4} {12},{1} {0},{1} Z" fill="url(#padg)"/>'.format(
               cx, cy - 18, cx + 32, cx + 58, cy + 2, cy + 26, cy + 50, cx + 28, cy + 60, cy + 52,
               cx - 28, cx - 58, cx - 32))
    pads = ('<ellipse cx="{}" cy="{}" rx="62" ry="44" fill="#000000" opacity="0.12" '
            'filter="url(#soft)"/>'.format(cx, cy + 26) + pad)
    for a in _TOE_ANGLES:
        tx, ty = _polar((cx, cy), 92, a, -6)
        pads += ('<ellipse cx="{:.1f}" cy="{:.1f}" rx="20" ry="24" fill="url(#padg)" '
                 'transform="rotate({:.1f} {:.1f} {:.1f})"/>'.format(tx, ty, a + 90, tx, ty))
        pads += ('<ellipse cx="{:.1f}" cy="{:.1f}" rx="7" ry="5" fill="#FFFFFF" '
                 'opacity="0.55"/>'.format(tx - 5, ty - 9))
    pads += '<ellipse cx="{}" cy="{}" rx="20" ry="8" fill="#FFFFFF" opacity="0.45"/>'.format(
        cx - 16, cy - 2)
    body = (
        '<g transform="translate(10 14)" opacity="0.35" filter="url(#ashadow)">'
        '<path d="{}" fill="#2B1506"/><g fill="#2B1506">{}</g></g>'.format(silhouette, toes) +
        '<g filter="url(#fur)"><path d="{0}" fill="{2}"/><g fill="{2}">{1}</g></g>'
        '<g clip-path="url(#armclip)">'
        '<ellipse cx="{3}" cy="{4}" rx="108" ry="100" fill="url(#palm)"/>'
        '<rect x="0" y="0" width="{5}" height="{6}" fill="url(#armshade)"/>'
        '<rect x="0" y="330" width="{5}" height="{7}" fill="url(#armdepth)"/>'
        '<ellipse cx="160" cy="346" rx="96" ry="22" fill="#000000" opacity="0.22" '
        'filter="url(#soft)"/>'
        '<g fill="none" stroke-width="2.8" stroke-linecap="round">{8}</g>'
        '</g>'.format(silhouette, toes, base, cx, cy, ARM_W, ARM_H, ARM_H - 330, "".join(strands)) +
        pads)
    return Picture("sprites/arm/arm{}.png".format(slot), "arm", ARM_W, ARM_H,
                   document(ARM_W, ARM_H, body, defs), colors=256, dither=True,
                   meta={"slot": slot, "paw_centre_px": list(ARM_PAW),
                         "pivot_from_top_px": ARM_PIVOT_FROM_TOP, "toe_top_px": ARM_TOE_TOP,
                         "direction": "the arm enters from the bottom edge of the picture"})


# --- backgrounds -----------------------------------------------------------------------------

BG_W, BG_H = 1280, 720


def cloud(cx, cy, s, opacity=1.0):
    puffs = [(-70, 10, 42), (-28, -16, 52), (26, -24, 58), (72, 4, 44), (0, 16, 48),
             (-40, 22, 36), (44, 24, 36)]
    circles = "".join('<circle cx="{:.1f}" cy="{:.1f}" r="{:.1f}"/>'.format(
        cx + x * s, cy + y * s, r * s) for (x, y, r) in puffs)
    return ('<g opacity="{}"><g fill="#9CC9E8" opacity="0.35" transform="translate(0 {:.1f})">'
            '{}</g><g fill="url(#cloudg)">{}</g></g>'.format(opacity, 8 * s, circles, circles))


def _sky_defs(top, bottom):
    return (linear("sky", [(0, top), (1, bottom)]) +
            '<linearGradient id="cloudg" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0.45" stop-color="#FFFFFF"/><stop offset="1" stop-color="#E1F0FB"/>'
            '</linearGradient>')


def _hills():
    return ('<path d="M0,560 C180,500 330,520 470,560 C640,610 760,500 960,520 C1100,534 1200,560 '
            '1280,548 L1280,720 L0,720 Z" fill="url(#hillback)"/>'
            '<path d="M0,640 C160,590 360,600 520,640 C700,684 880,600 1060,610 C1160,616 1230,630 '
            '1280,640 L1280,720 L0,720 Z" fill="url(#hillfront)"/>')


def _flowers(rng, count, ymin, ymax):
    colours = ["#FF6B8B", "#FFD23F", "#FFFFFF", "#B98CFF", "#FF9F43"]
    out = []
    for _ in range(count):
        x, y = rng.uniform(20, BG_W - 20), rng.uniform(ymin, ymax)
        c = rng.choice(colours)
        petals = "".join('<circle cx="{:.1f}" cy="{:.1f}" r="4.2"/>'.format(
            x + 5 * math.cos(a * math.pi / 2.5), y + 5 * math.sin(a * math.pi / 2.5))
            for a in range(5))
        out.append('<g fill="{}">{}</g><circle cx="{:.1f}" cy="{:.1f}" r="3" '
                   'fill="#FFB703"/>'.format(c, petals, x, y))
    return "".join(out)


def _hill_defs():
    return (linear("hillback", [(0, "#9BE07A"), (1, "#6CC45A")]) +
            linear("hillfront", [(0, "#6FD35E"), (1, "#3FA94A")]))


def _sun(cx, cy, r):
    return ('<circle cx="{0}" cy="{1}" r="{2}" fill="url(#sunglow)"/>'
            '<circle cx="{0}" cy="{1}" r="{3}" fill="url(#sundisc)"/>'.format(cx, cy, r * 2.6, r))


def _sun_defs():
    return (radial("sunglow", [(0, "#FFF6B0", 0.9), (0.45, "#FFF3A0", 0.35), (1, "#FFF3A0", 0.0)]) +
            radial("sundisc", [(0, "#FFF48A"), (0.7, "#FFD93B"), (1, "#FFC21A")], 0.4, 0.35, 0.7))


def background_home():
    rng = random.Random(11)
    defs = _sky_defs("#4FB9F5", "#C4ECFF") + _hill_defs() + _sun_defs()
    body = ('<rect width="{}" height="{}" fill="url(#sky)"/>'.format(BG_W, BG_H) +
            _sun(1110, 120, 64) +
            cloud(330, 200, 0.95) + cloud(600, 95, 0.7, 0.95) + cloud(900, 230, 0.85) +
            cloud(140, 350, 0.55, 0.9) + cloud(1180, 360, 0.6, 0.9) +
            _hills() + _flowers(rng, 26, 600, 700))
    return Picture("sprites/bg/home.png", "background", BG_W, BG_H,
                   document(BG_W, BG_H, body, defs), colors=256)


def background_final():
    rng = random.Random(23)
    bands = ["#FF5E57", "#FF9F1C", "#FFD93B", "#5CD65C", "#3DA5F4", "#8E6CF2"]
    rainbow = "".join('<circle cx="640" cy="760" r="{}" fill="none" stroke="{}" stroke-width="26"/>'
                      .format(520 - 26 * i, c) for i, c in enumerate(bands))
    # The confetti is not painted in: it falls over the screen as pieces of its own.
    stars = "".join('<path d="{}" fill="#FFF3A8"/>'.format(sparkle_path(x, y, r)) for (x, y, r) in
                    [(120, 90, 16), (1160, 80, 18), (300, 220, 10), (990, 250, 12), (640, 60, 14)])
    defs = _sky_defs("#62C4F7", "#D8F1FF") + _hill_defs()
    body = ('<rect width="{}" height="{}" fill="url(#sky)"/>'.format(BG_W, BG_H) +
            '<g opacity="0.55">{}</g>'.format(rainbow) +
            cloud(150, 520, 0.9) + cloud(1130, 510, 0.95) +
            cloud(260, 170, 0.6, 0.9) + cloud(1030, 150, 0.65, 0.9) +
            stars + _hills() + _flowers(rng, 18, 640, 705))
    return Picture("sprites/bg/final.png", "background", BG_W, BG_H,
                   document(BG_W, BG_H, body, defs), colors=256)


def background_game():
    """A warm wooden table top seen from above: planks with grain, knots and a soft vignette."""
    planks = []
    tones = ["#C98A52", "#D19659", "#C4844C", "#CE9157", "#C7874F", "#D0935A"]
    height = BG_H / 6.0
    rng = random.Random(31)
    defs = ""
    for i, tone in enumerate(tones):
        y = i * height
        defs += ('<filter id="grain{0}" x="0" y="0" width="1" height="1">'
                 '<feTurbulence type="fractalNoise" baseFrequency="0.002 0.11" numOctaves="4" '
                 'seed="{1}"/>'
                 '<feColorMatrix type="matrix" values="0 0 0 0 0.44  0 0 0 0 0.2  0 0 0 0 0.05  '
                 '0 0 0 2.4 -1.0"/><feComposite in2="SourceGraphic" operator="in"/></filter>'
                 .format(i, 40 + i))
        planks.append('<rect x="0" y="{:.1f}" width="{}" height="{:.1f}" fill="{}"/>'.format(
            y, BG_W, height, tone))
        planks.append('<rect x="0" y="{:.1f}" width="{}" height="{:.1f}" fill="#FFFFFF" '
                      'filter="url(#grain{})"/>'.format(y, BG_W, height, i))
        for _ in range(rng.choice([0, 1, 1, 2])):
            kx, ky = rng.uniform(80, BG_W - 80), y + rng.uniform(0.3, 0.7) * height
            planks.append('<ellipse cx="{:.0f}" cy="{:.0f}" rx="22" ry="9" fill="none" '
                          'stroke="#8E5A30" stroke-opacity="0.35" stroke-width="3"/>'
                          '<ellipse cx="{:.0f}" cy="{:.0f}" rx="9" ry="4" fill="#8E5A30" '
                          'opacity="0.45"/>'.format(kx, ky, kx, ky))
        if i:
            planks.append('<rect x="0" y="{:.1f}" width="{}" height="4" fill="#7A4A26" '
                          'opacity="0.55"/><rect x="0" y="{:.1f}" width="{}" height="2" '
                          'fill="#F2C48F" opacity="0.4"/>'.format(y - 2, BG_W, y + 2, BG_W))
    defs += radial("vignette", [(0.55, "#3A1E08", 0.0), (1, "#3A1E08", 0.45)], 0.5, 0.5, 0.75)
    body = "".join(planks) + '<rect width="{}" height="{}" fill="url(#vignette)"/>'.format(
        BG_W, BG_H)
    return Picture("sprites/bg/game.png", "background", BG_W, BG_H,
                   document(BG_W, BG_H, body, defs), colors=256)


def background_startup():
    rays = []
    for i in range(24):
        a0, a1 = math.radians(i * 15), math.radians(i * 15 + 7.5)
        r = 1600
        rays.append('<path d="M640,380 L{:.1f},{:.1f} L{:.1f},{:.1f} Z"/>'.format(
            640 + r * math.cos(a0), 380 + r * math.sin(a0), 640 + r * math.cos(a1),
            380 + r * math.sin(a1)))
    defs = radial("startbg", [(0, "#FFFBE6"), (0.55, "#FFE9A8"), (1, "#FFC971")], 0.5, 0.53, 0.8)
    body = ('<rect width="{}" height="{}" fill="url(#startbg)"/>'.format(BG_W, BG_H) +
            '<g fill="#FFFFFF" opacity="0.22">{}</g>'.format("".join(rays)))
    return Picture("sprites/bg/startup.png", "background", BG_W, BG_H,
                   document(BG_W, BG_H, body, defs), colors=256)


# --- buttons and user interface ----------------------------------------------------------------

BUTTON = 200
BUTTON_COLOURS = {
    "play": ("#7BE36E", "#33B24A", "#1F7F33"),
    "one_player": SLOT[0],
    "two_players": SLOT[1],
    # The tables grow darker with their size, and carry one, two or three stars.
    "table_small": ("#D9C2FF", "#A883F5", "#7452C9"),
    "table_medium": ("#C39BFF", "#8B5CF0", "#5E35B8"),
    "table_large": ("#A77BFA", "#6D3FE0", "#44209E"),
    "home": ("#5EE0D2", "#17A99B", "#0C7369"),
    "replay": ("#FFD55C", "#F5A000", "#B86E00"),
}


def _person(x, y, s):
    """A friendly person: round head over rounded shoulders, centred at (x, y), s = scale."""
    return ('<g transform="translate({} {}) scale({})">'
            '<circle cx="0" cy="-22" r="19"/>'
            '<path d="M-32,34 C-32,8 -18,-2 0,-2 C18,-2 32,8 32,34 C32,40 28,42 22,42 L-22,42 '
            'C-28,42 -32,40 -32,34 Z"/></g>'.format(x, y, s))


def _grid(cols, rows, box_w, box_h, cx, cy):
    gap_ratio = 0.28
    cell = min(box_w / (cols + (cols - 1) * gap_ratio), box_h / (rows + (rows - 1) * gap_ratio))
    gap = cell * gap_ratio
    total_w, total_h = cols * cell + (cols - 1) * gap, rows * cell + (rows - 1) * gap
    out = []
    for r in range(rows):
        for c in range(cols):
            out.append('<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" '
                       'rx="{:.1f}"/>'.format(cx - total_w / 2 + c * (cell + gap),
                                              cy - total_h / 2 + r * (cell + gap), cell, cell,
                                              cell * 0.22))
    return "".join(out)


# Table buttons: the grid of the table, and stars that say "small, bigger, biggest" without words.
TABLES = {"table_small": (3, 2, 78, 1), "table_medium": (4, 3, 92, 2),
          "table_large": (6, 4, 110, 3)}


def _stars(count, cx, cy, r=15, gap=34):
    first = cx - gap * (count - 1) / 2
    return "".join('<path d="{}" stroke="currentColor" stroke-width="4" stroke-linejoin="round"/>'
                   .format(star_path(first + i * gap, cy, r, r * 0.48)) for i in range(count))


def _icon(name, cx, cy):
    if name == "play":
        return ('<path d="M{},{} L{},{} L{},{} Z" stroke="currentColor" stroke-width="16" '
                'stroke-linejoin="round"/>'.format(cx - 22, cy - 36, cx + 38, cy, cx - 22, cy + 36))
    if name == "one_player":
        return _person(cx, cy - 2, 1.25)
    if name == "two_players":
        # The front child gets a rim in the button's colour so that the two stay apart.
        front = _person(cx - 20, cy + 2, 1.05)
        return (_person(cx + 24, cy - 8, 1.0) +
                '<g stroke="url(#bfill)" stroke-width="7">{}</g>'.format(front) + front)
    if name in TABLES:
        cols, rows, width, stars = TABLES[name]
        return _stars(stars, cx, cy - 36) + _grid(cols, rows, width, 54, cx, cy + 20)
    if name == "home":
        # Roof, walls and a door opening, as one outline.
        return ('<path d="M{0},{1} L{2},{3} Q{4},{5} {6},{7} L{8},{7} L{8},{9} L{10},{9} '
                'L{10},{11} L{12},{11} L{12},{9} L{13},{9} L{13},{7} L{14},{7} '
                'Q{15},{5} {16},{3} Z" '
                'stroke="currentColor" stroke-width="8" stroke-linejoin="round"/>'.format(
                    cx, cy - 46, cx - 50, cy - 4, cx - 54, cy + 4, cx - 42, cy + 2, cx - 34,
                    cy + 42, cx - 10, cy + 14, cx + 10, cx + 34, cx + 42, cx + 54, cx + 50))
    if name == "replay":
        # A clockwise round arrow: a 300 degree arc with the head at its end, pointing on.
        r, start_deg, end_deg = 34, -38.0, 238.0
        x0, y0 = _polar((cx, cy), r, start_deg)
        x1, y1 = _polar((cx, cy), r, end_deg)
        a = math.radians(end_deg)
        tx, ty = -math.sin(a), math.cos(a)  # clockwise tangent
        nx, ny = math.cos(a), math.sin(a)
        tip = (x1 + tx * 24, y1 + ty * 24)
        b0 = (x1 + nx * 20 - tx * 2, y1 + ny * 20 - ty * 2)
        b1 = (x1 - nx * 20 - tx * 2, y1 - ny * 20 - ty * 2)
        return ('<path d="M{:.1f},{:.1f} A{r},{r} 0 1 1 {:.1f},{:.1f}" fill="none" '
                'stroke="currentColor" stroke-width="15" stroke-linecap="round"/>'
                '<path d="M{:.1f},{:.1f} L{:.1f},{:.1f} L{:.1f},{:.1f} Z" stroke="currentColor" '
                'stroke-width="7" stroke-linejoin="round"/>'.format(
                    x0, y0, x1, y1, *tip, *b0, *b1, r=r))
    raise KeyError(name)


def button(name):
    light, mid, dark = BUTTON_COLOURS[name]
    c, r = BUTTON / 2, 86
    defs = (linear("bfill", [(0, light), (1, mid)]) + blur_filter("bsh", 5) +
            blur_filter("ish", 2.5))
    icon = _icon(name, c, c - 4)
    body = ('<circle cx="{c}" cy="{shadow_y}" r="{r}" fill="#000000" opacity="0.25" '
            'filter="url(#bsh)"/>'
            '<circle cx="{c}" cy="{rim_y}" r="{r}" fill="{dark}"/>'
            '<circle cx="{c}" cy="{top_y}" r="{r}" fill="url(#bfill)"/>'
            '<circle cx="{c}" cy="{top_y}" r="{ring}" fill="none" stroke="#FFFFFF" '
            'stroke-opacity="0.85" stroke-width="6"/>'
            '<ellipse cx="{c}" cy="{shine_y}" rx="52" ry="22" fill="#FFFFFF" opacity="0.25"/>'
            '<g transform="translate(0 3)" color="{dark}" fill="currentColor" opacity="0.6" '
            'filter="url(#ish)">{icon}</g>'
            '<g color="#FFFFFF" fill="currentColor">{icon}</g>').format(
                c=c, r=r, shadow_y=c + 8, rim_y=c + 4, top_y=c - 4, ring=r - 9, shine_y=c - 48,
                dark=dark, icon=icon)
    return Picture("sprites/ui/{}.png".format(name), "button", BUTTON, BUTTON,
                   document(BUTTON, BUTTON, body, defs), colors=256)


PANEL_W, PANEL_H = 440, 168
PANEL_AVATAR = (86, 80)  # centre of the avatar seat in the panel picture
PANEL_SCORE = (168, 30, 240, 100)  # x, y, w, h of the lighter field behind the score text


def panel(slot):
    light, mid, dark = SLOT[slot]
    x, y, w, h = 10, 8, PANEL_W - 20, PANEL_H - 24
    # The gloss is clipped to the panel, so that it never shows past the rounded ends.
    defs = (linear("pfill", [(0, light), (1, mid)]) + blur_filter("psh", 6) +
            '<clipPath id="pclip"><rect x="{}" y="{}" width="{}" height="{}" rx="52"/>'
            '</clipPath>'.format(x, y, w, h))
    sx, sy, sw, sh = PANEL_SCORE
    body = ('<rect x="{x}" y="{shadow_y}" width="{w}" height="{h}" rx="52" fill="#000000" '
            'opacity="0.25" filter="url(#psh)"/>'
            '<rect x="{x}" y="{rim_y}" width="{w}" height="{h}" rx="52" fill="{dark}"/>'
            '<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="52" fill="url(#pfill)" '
            'stroke="#FFFFFF" stroke-width="6"/>'
            '<rect x="{sx}" y="{sy}" width="{sw}" height="{sh}" rx="34" fill="#FFFFFF" '
            'opacity="0.22"/>'
            '<ellipse cx="{shine_x}" cy="{shine_y}" rx="150" ry="16" fill="#FFFFFF" opacity="0.2" '
            'clip-path="url(#pclip)"/>'
            '<circle cx="{ax}" cy="{ay}" r="62" fill="#FFFFFF" opacity="0.95"/>'
            '<circle cx="{ax}" cy="{ay}" r="62" fill="none" stroke="{dark}" stroke-opacity="0.35" '
            'stroke-width="4"/>').format(
                x=x, y=y, w=w, h=h, shadow_y=y + 8, rim_y=y + 6, dark=dark, sx=sx, sy=sy, sw=sw,
                sh=sh, shine_x=sx + sw / 2, shine_y=y + 20, ax=PANEL_AVATAR[0], ay=PANEL_AVATAR[1])
    return Picture("sprites/ui/panel{}.png".format(slot), "panel", PANEL_W, PANEL_H,
                   document(PANEL_W, PANEL_H, body, defs), colors=256,
                   meta={"slot": slot, "avatar_centre_px": list(PANEL_AVATAR),
                         "score_rect_px": list(PANEL_SCORE), "panel_rect_px": [x, y, w, h]})


AVATAR = 256  # drawn on a 160 grid and scaled up, sharp also where an avatar is shown large


def avatar(slot, emoji):
    light, mid, dark = SLOT[slot]
    c = 80
    body = ('<g transform="scale({2})">'
            '<circle cx="{0}" cy="{0}" r="74" fill="#FFFFFF"/>'
            '<circle cx="{0}" cy="{0}" r="70" fill="none" stroke="{1}" '
            'stroke-width="8"/>'.format(c, mid, AVATAR / 160) +
            emoji.place(AVATAR_EMOJI[slot], c - 54, c - 56, 108, "a_") + '</g>')
    return Picture("sprites/ui/avatar{}.png".format(slot), "avatar", AVATAR, AVATAR,
                   document(AVATAR, AVATAR, body), colors=256,
                   meta={"slot": slot, "emoji": AVATAR_EMOJI[slot]})


AVATAR_EMOJI = AVATARS


def turn_marker():
    size = 256
    c = size / 2
    sparkles = []
    for i in range(8):
        a = math.radians(i * 45 - 90)
        r = 104 if i % 2 == 0 else 112
        sparkles.append('<path d="{}"/>'.format(sparkle_path(
            c + r * math.cos(a), c + r * math.sin(a), 18 if i % 2 == 0 else 11)))
    defs = blur_filter("glow", 8) + radial("halo", [(0.55, "#FFE45C", 0.0), (0.78, "#FFE45C", 0.75),
                                                     (1, "#FFE45C", 0.0)])
    body = ('<circle cx="{0}" cy="{0}" r="122" fill="url(#halo)"/>'
            '<circle cx="{0}" cy="{0}" r="92" fill="none" stroke="#FFD21F" stroke-width="16" '
            'filter="url(#glow)"/>'
            '<circle cx="{0}" cy="{0}" r="92" fill="none" stroke="#FFF2A6" stroke-width="7"/>'
            '<g fill="#FFFFFF" stroke="#FFC400" stroke-width="2">{1}</g>'.format(
                c, "".join(sparkles)))
    return Picture("sprites/ui/turn_marker.png", "turn_marker", size, size,
                   document(size, size, body, defs), colors=256)


CONFETTI_COLOURS = ["#FF5E57", "#FF9F1C", "#FFD93B", "#5CD65C", "#3DA5F4", "#B98CFF", "#FF7EB6"]


def confetti(i):
    """One falling piece of the result screen: strips and dots in turn, in the rainbow's colours."""
    colour = CONFETTI_COLOURS[i % len(CONFETTI_COLOURS)]
    if i % 2 == 0:
        w, h = 28, 14
        body = '<rect x="1" y="1" width="26" height="12" rx="4" fill="{}"/>'.format(colour)
    else:
        w, h = 18, 18
        body = '<circle cx="9" cy="9" r="8" fill="{}"/>'.format(colour)
    return Picture("sprites/fx/confetti_{}.png".format(i), "confetti", w, h,
                   document(w, h, body), colors=64)


CONFETTI_COUNT = 7


def crown():
    """The winner's crown: gold with three points, a pearl on each and a red jewel in front."""
    w, h = 240, 180
    defs = (linear("gold", [(0, "#FFE680"), (0.55, "#FFC21A"), (1, "#E59400")]) +
            blur_filter("csh", 4))
    outline = ("M32,150 L24,60 L76,106 L120,34 L164,106 L216,60 L208,150 "
               "Q120,170 32,150 Z")
    pearls = "".join('<circle cx="{}" cy="{}" r="13" fill="#FFFFFF" stroke="#E59400" '
                     'stroke-width="4"/>'.format(x, y) for x, y in [(24, 56), (120, 28), (216, 56)])
    body = ('<path d="{0}" transform="translate(0 6)" fill="#000000" opacity="0.25" '
            'filter="url(#csh)"/>'
            '<path d="{0}" fill="url(#gold)" stroke="#C97A00" stroke-width="6" '
            'stroke-linejoin="round"/>'
            '<path d="M38,132 Q120,150 202,132" fill="none" stroke="#FFF3B0" stroke-width="8" '
            'stroke-linecap="round" opacity="0.8"/>'
            '<circle cx="120" cy="118" r="17" fill="#FF4D6D" stroke="#FFFFFF" stroke-width="5"/>'
            '<circle cx="62" cy="128" r="10" fill="#3DA5F4" stroke="#FFFFFF" stroke-width="4"/>'
            '<circle cx="178" cy="128" r="10" fill="#5CD65C" stroke="#FFFFFF" stroke-width="4"/>'
            '{1}').format(outline, pearls)
    return Picture("sprites/ui/crown.png", "crown", w, h, document(w, h, body, defs), colors=256)


def white():
    return Picture("sprites/ui/white.png", "overlay", 4, 4,
                   document(4, 4, '<rect width="4" height="4" fill="#FFFFFF"/>'),
                   meta={"note": "tinted by colour: fader overlay and safe-frame strips"})


# Account menu: single-colour white shapes, because the menu tints them white or black.
MENU = 96


def menu_icon(closed):
    if closed:
        body = "".join('<rect x="16" y="{}" width="64" height="12" rx="6" '
                       'fill="#FFFFFF"/>'.format(y) for y in (22, 42, 62))
        path = "sprites/ui/menu.png"
    else:
        body = ('<g stroke="#FFFFFF" stroke-width="12" stroke-linecap="round">'
                '<path d="M24,24 L72,72"/><path d="M72,24 L24,72"/></g>')
        path = "sprites/ui/menu_close.png"
    return Picture(path, "menu_icon", MENU, MENU, document(MENU, MENU, body),
                   meta={"note": "white shape, tinted by the menu"})


def account_avatar(signed_in):
    c = MENU / 2
    clip = '<clipPath id="disc"><circle cx="{0}" cy="{0}" r="40"/></clipPath>'.format(c)
    person = ('<g clip-path="url(#disc)"><circle cx="{0}" cy="38" r="15"/>'
              '<path d="M18,86 C18,64 32,56 {0},56 C64,56 78,64 78,86 Z"/></g>'.format(c))
    if signed_in:
        body = ('<circle cx="{0}" cy="{0}" r="44" fill="none" stroke="#FFFFFF" stroke-width="6"/>'
                '<g fill="#FFFFFF">{1}</g>'
                '<path d="{2}" fill="#FFFFFF"/>'.format(c, person, star_path(76, 20, 15, 7)))
        path = "sprites/ui/avatar_signed_in.png"
    else:
        body = ('<circle cx="{0}" cy="{0}" r="44" fill="none" stroke="#FFFFFF" stroke-width="6" '
                'stroke-dasharray="10 8" stroke-linecap="round"/>'
                '<g fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linejoin="round">{1}</g>'
                .format(c, person))
        path = "sprites/ui/avatar_signed_out.png"
    return Picture(path, "menu_icon", MENU, MENU, document(MENU, MENU, body, clip),
                   meta={"note": "white shape, tinted by the menu"})


# Account menu's forms: a white field, wide buttons in the pack's button style, the keys and the
# card of the parents' gate. Each is drawn at the size it is shown, so nothing is stretched.
FIELD_W, FIELD_H = 640, 140
WIDE_W, WIDE_H = 460, 150
WIDE_COLOURS = {
    "login": ("#7BE36E", "#33B24A", "#1F7F33"),
    "logout": CORAL,
    "register": ("#8FD3FF", "#3DA5F4", "#1F6FB8"),
}
KEY = 150
GATE_W, GATE_H = 1000, 700


def field():
    r = FIELD_H / 2 - 6
    body = ('<rect x="4" y="8" width="{w}" height="{h}" rx="{r}" fill="#000000" opacity="0.12"/>'
            '<rect x="4" y="4" width="{w}" height="{h}" rx="{r}" fill="#FFFFFF" stroke="#CFE3DE" '
            'stroke-width="5"/>').format(w=FIELD_W - 8, h=FIELD_H - 12, r=r)
    return Picture("sprites/ui/field.png", "menu_form", FIELD_W, FIELD_H,
                   document(FIELD_W, FIELD_H, body))


def wide_button(name):
    light, mid, dark = WIDE_COLOURS[name]
    w, h, r = WIDE_W - 12, WIDE_H - 22, (WIDE_H - 22) / 2
    defs = linear("wfill", [(0, light), (1, mid)]) + blur_filter("wsh", 5)
    body = ('<rect x="6" y="14" width="{w}" height="{h}" rx="{r}" fill="#000000" opacity="0.22" '
            'filter="url(#wsh)"/>'
            '<rect x="6" y="10" width="{w}" height="{h}" rx="{r}" fill="{dark}"/>'
            '<rect x="6" y="4" width="{w}" height="{h}" rx="{r}" fill="url(#wfill)"/>'
            '<rect x="14" y="12" width="{iw}" height="{ih}" rx="{ir}" fill="none" stroke="#FFFFFF" '
            'stroke-opacity="0.8" stroke-width="5"/>'
            '<rect x="40" y="14" width="{sw}" height="26" rx="13" fill="#FFFFFF" opacity="0.25"/>'
            ).format(w=w, h=h, r=r, dark=dark, iw=w - 16, ih=h - 16, ir=r - 8, sw=w - 68)
    return Picture("sprites/ui/wide_{}.png".format(name), "menu_form", WIDE_W, WIDE_H,
                   document(WIDE_W, WIDE_H, body, defs), colors=256)


def gate_key():
    c, r = KEY / 2, KEY / 2 - 10
    defs = linear("kfill", [(0, "#FFFFFF"), (1, "#E4F1EE")])
    body = ('<circle cx="{c}" cy="{sy}" r="{r}" fill="#7FA9A0"/>'
            '<circle cx="{c}" cy="{c}" r="{r}" fill="url(#kfill)" stroke="#BFD9D3" '
            'stroke-width="4"/>').format(c=c, sy=c + 5, r=r)
    return Picture("sprites/ui/gate_key.png", "menu_form", KEY, KEY,
                   document(KEY, KEY, body, defs))


def gate_card():
    body = ('<rect x="10" y="18" width="{w}" height="{h}" rx="48" fill="#000000" opacity="0.2"/>'
            '<rect x="10" y="10" width="{w}" height="{h}" rx="48" fill="#FFFDF7" stroke="#F5A000" '
            'stroke-width="8"/>').format(w=GATE_W - 20, h=GATE_H - 30)
    return Picture("sprites/ui/gate_card.png", "menu_form", GATE_W, GATE_H,
                   document(GATE_W, GATE_H, body))


def menu_bar():
    body = '<rect x="0" y="0" width="620" height="170" rx="85" fill="#FFFFFF"/>'
    return Picture("sprites/ui/menu_bar.png", "menu_icon", 620, 170, document(620, 170, body),
                   meta={"note": "white shape, tinted by the menu"})


# --- startup jingle --------------------------------------------------------------------------

def jingle_sun():
    size = 384
    c = size / 2
    defs = (radial("sunface", [(0, "#FFF7A1"), (0.6, "#FFD93B"), (1, "#FFB41F")],
                   0.42, 0.38, 0.72) +
            blur_filter("sunsh", 6))
    body = ('<circle cx="{0}" cy="{1}" r="150" fill="#E08A00" opacity="0.35" filter="url(#sunsh)"/>'
            '<circle cx="{0}" cy="{0}" r="150" fill="url(#sunface)" stroke="#FFFFFF" '
            'stroke-width="8"/>'
            '<ellipse cx="{2}" cy="{3}" rx="26" ry="16" fill="#FF8FA3" opacity="0.7"/>'
            '<ellipse cx="{4}" cy="{3}" rx="26" ry="16" fill="#FF8FA3" opacity="0.7"/>'
            '<g fill="none" stroke="#7A3E10" stroke-width="11" stroke-linecap="round">'
            '<path d="M{5},{6} q22,-26 44,0"/><path d="M{7},{6} q22,-26 44,0"/>'
            '<path d="M{8},{9} q52,48 104,0"/></g>'
            '<ellipse cx="{10}" cy="{11}" rx="46" ry="24" fill="#FFFFFF" opacity="0.45" '
            'transform="rotate(-30 {10} {11})"/>'.format(
                c, c + 8, c - 78, c + 36, c + 78, c - 78, c - 6, c + 34, c - 52, c + 40,
                c - 70, c - 84))
    return Picture("sprites/jingle/sun.png", "jingle_part", size, size,
                   document(size, size, body, defs), colors=256)


def jingle_rays():
    size = 512
    c = size / 2
    rays = []
    for i in range(16):
        a = math.radians(i * 22.5 - 90)
        inner, outer = 176, (250 if i % 2 == 0 else 222)
        half = math.radians(6.5 if i % 2 == 0 else 5)
        p0 = (c + inner * math.cos(a - half), c + inner * math.sin(a - half))
        p1 = (c + outer * math.cos(a), c + outer * math.sin(a))
        p2 = (c + inner * math.cos(a + half), c + inner * math.sin(a + half))
        rays.append('<path d="M{:.1f},{:.1f} L{:.1f},{:.1f} L{:.1f},{:.1f} Z"/>'.format(
            *p0, *p1, *p2))
    defs = radial("rayg", [(0.66, "#FFE066"), (1, "#FFA51F")], c, c, 256, user_space=True)
    body = ('<g fill="url(#rayg)" stroke="url(#rayg)" stroke-width="18" stroke-linejoin="round">'
            '{}</g>'.format("".join(rays)))
    return Picture("sprites/jingle/rays.png", "jingle_part", size, size,
                   document(size, size, body, defs), colors=256,
                   meta={"note": "turns around its centre behind sun.png"})


def jingle_sparkle():
    size = 128
    defs = blur_filter("spg", 5)
    body = ('<path d="{0}" fill="#FFE45C" filter="url(#spg)"/><path d="{0}" fill="#FFFFFF" '
            'stroke="#FFD21F" stroke-width="3"/>'.format(sparkle_path(64, 64, 52, 0.2)))
    return Picture("sprites/jingle/sparkle.png", "jingle_part", size, size,
                   document(size, size, body, defs), colors=256)


TITLE = "Pexeso"
TITLE_COLOURS = ["#FF5E57", "#FF9F1C", "#FFC21A", "#44C45A", "#2E9BF0", "#9B6BF2"]
LETTER_CANVAS = (300, 320)
LETTER_BASELINE = 250


def jingle_letter(i):
    """One letter of the title, drawn as text in Quicksand Bold with a thick white outline; the
    picture is cropped afterwards and the letters are laid out into title.png."""
    w, h = LETTER_CANVAS
    defs = blur_filter("lsh", 5)
    text = ('<text x="{}" y="{}" font-family="Quicksand" font-weight="bold" font-size="230" '
            'text-anchor="middle"'.format(w / 2, LETTER_BASELINE))
    body = ('<g transform="translate(4 9)" opacity="0.35" filter="url(#lsh)">{0} fill="#6B3A10" '
            'stroke="#6B3A10" stroke-width="26" stroke-linejoin="round">{1}</text></g>'
            '{0} fill="{2}" stroke="#FFFFFF" stroke-width="22" stroke-linejoin="round" '
            'paint-order="stroke">{1}</text>'
            '{0} fill="{2}">{1}</text>'.format(text, TITLE[i], TITLE_COLOURS[i]))
    return Picture("sprites/jingle/letter_{}.png".format(i), "jingle_part", w, h,
                   document(w, h, body, defs), colors=256, meta={"letter": TITLE[i]})


def all_pictures(emoji):
    pics = [card_face(s, emoji) for s in sorted(CARDS)] + [card_back()]
    pics += [bear_arm(0, "#9A6038"), bear_arm(1, "#C98A47")]
    pics += [background_startup(), background_home(), background_game(), background_final()]
    pics += [button(n) for n in BUTTON_COLOURS]
    pics += [panel(0), panel(1), avatar(0, emoji), avatar(1, emoji), turn_marker(), white()]
    pics += [crown()] + [confetti(i) for i in range(CONFETTI_COUNT)]
    pics += [menu_icon(True), menu_icon(False), account_avatar(True), account_avatar(False)]
    pics += [field(), gate_key(), gate_card(), menu_bar()] + [wide_button(n) for n in WIDE_COLOURS]
    pics += [jingle_sun(), jingle_rays(), jingle_sparkle()]
    pics += [jingle_letter(i) for i in range(len(TITLE))]
    return pics
