#!/usr/bin/python3
"""Makes the default content pack: every picture, voice, sound and music file, the fonts, the
NOTICE and manifest.json, from Debian packages and the npm emoji package only.

Usage: make_pack.py --out DIR --node-modules DIR --work DIR [--jobs N] [--contact-sheet]

Run with Debian's /usr/bin/python3. Installs nothing; tells which tools are missing instead.
The same inputs give the same bytes (fixed seeds, no time stamps, fixed Ogg serial numbers).
"""

import argparse
import hashlib
import json
import os
import shutil
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pack import loudness, master, music, notice, pictures, run, sounds, svg, voices  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MANAGED = ["sprites", "audio", "fonts", "NOTICE", "manifest.json"]
FONTS = {
    "Andika-Regular.ttf": ("/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
                           "fonts-sil-andika", "reading text"),
    "Quicksand-Bold.ttf": ("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                           "fonts-quicksand", "numbers and headings"),
}


class Manifest:
    def __init__(self, out):
        self.out = out
        self.entries = {}
        self.sets = {}
        self.lock = threading.Lock()

    def add(self, rel, kind, **meta):
        path = os.path.join(self.out, rel)
        with open(path, "rb") as f:
            data = f.read()
        entry = {"path": rel, "kind": kind, "bytes": len(data),
                 "sha256": hashlib.sha256(data).hexdigest()}
        if rel.endswith(".png"):
            entry["width"], entry["height"] = svg.png_size(path)
        if rel.endswith((".wav", ".ogg")):
            m = loudness.measure(path)
            entry.update({"duration_s": round(m["duration_s"], 4), "sample_rate": m["sample_rate"],
                          "channels": m["channels"], "loudness_lufs": round(m["lufs"], 2),
                          "peak_dbfs": round(m["peak_dbfs"], 2)})
        entry.update(meta)
        with self.lock:
            self.entries[rel] = entry

    def write(self):
        files = [self.entries[k] for k in sorted(self.entries)]
        doc = {
            "format": 1,
            "loudness": {"standard": "ITU-R BS.1770 integrated, LUFS; clips under 400 ms "
                                     "measured over their whole length",
                         "targets": {k: {"lufs": t, "peak_ceiling_dbfs": c}
                                     for k, (t, c) in sorted(master.TARGETS.items())}},
            "sets": {k: self.sets[k] for k in sorted(self.sets)},
            "files": files,
            "total_bytes": sum(f["bytes"] for f in files),
        }
        with open(os.path.join(self.out, "manifest.json"), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1, sort_keys=False)
            f.write("\n")


def _picture(pic, out, work, manifest):
    target = os.path.join(out, pic.path)
    run.ensure_dir(os.path.dirname(target))
    src = os.path.join(work, "svg", pic.path[:-4] + ".svg")
    run.ensure_dir(os.path.dirname(src))
    svg.render(pic.svg, src, target, pic.width, pic.height, pic.colors, pic.dither)
    manifest.add(pic.path, pic.kind, **pic.meta)


def _title(letters, out, work, manifest):
    """Crops the rendered letters and lays them out side by side on one baseline."""
    boxes = []
    for pic in letters:
        path = os.path.join(out, pic.path)
        geometry = run.run(["convert", path, "-format", "%@", "info:"]).decode().strip()
        size, x, y = geometry.split("+")
        w, h = (int(v) for v in size.split("x"))
        boxes.append((pic, int(x), int(y), w, h))
        svg.finish_png(path + "[{}x{}+{}+{}]".format(w, h, x, y), path, 256)
    gap = -12  # the white outlines overlap, so the word reads as one
    top = min(b[2] for b in boxes)
    bottom = max(b[2] + b[4] for b in boxes)
    width = sum(b[3] for b in boxes) + gap * (len(boxes) - 1)
    args = ["convert", "-size", "{}x{}".format(width, bottom - top), "xc:none"]
    x = 0
    for (pic, bx, by, w, h) in boxes:
        args += [os.path.join(out, pic.path), "-geometry", "+{}+{}".format(x, by - top),
                 "-composite"]
        pic.meta["centre_in_title_px"] = [x + w // 2, by - top + h // 2]
        x += w + gap
    title = "sprites/jingle/title.png"
    raw = os.path.join(work, "title_raw.png")
    run.run(args + [raw])
    svg.finish_png(raw, os.path.join(out, title), 256)
    manifest.add(title, "jingle_part", text=pictures.TITLE,
                 note="the letters, also as letter_<n>.png with their centres here")
    for (pic, *_rest) in boxes:
        manifest.add(pic.path, pic.kind, **pic.meta)


def _effect(name, out, work, manifest):
    raw = sounds.make(name, work)
    rel = "audio/sfx/{}.wav".format(name)
    master.finish(raw, os.path.join(out, rel), "sfx", None)
    manifest.add(rel, "sfx")


def _loop(piece, arrangement, out, work, manifest):
    wav, samples = music.render_loop(piece, arrangement, work)
    rel = "audio/music/{}.ogg".format(piece.name)
    master.finish(wav, os.path.join(out, rel), "music", os.path.join(work, piece.name + "_16.wav"))
    manifest.add(rel, "music", loop=True, loop_samples=samples, bpm=piece.bpm)


def _jingle(out, work, manifest):
    wav = music.render_jingle(work)
    rel = "audio/sfx/jingle.ogg"
    master.finish(wav, os.path.join(out, rel), "jingle", os.path.join(work, "jingle_16.wav"))
    manifest.add(rel, "jingle")


def _voice(slot, voice, lines, out, work, manifest, jobs):
    voices.synthesise(slot, voice, lines, work)
    for line in lines:
        jobs.submit(_voice_line, line, voice, out, work, manifest)


def _voice_line(line, voice, out, work, manifest):
    raw = os.path.join(work, line.name + ".wav")
    trimmed = os.path.join(work, line.name + "_trim.wav")
    voices.trim(raw, trimmed)
    rel = "audio/vo/{}.ogg".format(line.name)
    master.finish(trimmed, os.path.join(out, rel), "voice",
                  os.path.join(work, line.name + "_16.wav"))
    manifest.add(rel, "voice", set=line.set_name, slot=line.slot, voice=voice["festival"],
                 speaker=line.voice, text=line.text)


def contact_sheet(out, work, manifest):
    """Two montages of every picture, for a person to look at: sprites, and the backgrounds."""
    sprites = sorted(p for p in manifest.entries if p.endswith(".png") and "/bg/" not in p)
    backgrounds = sorted(p for p in manifest.entries if "/bg/" in p)
    common = ["-background", "#8A8F99", "-fill", "#FFFFFF", "-pointsize", "11",
              "-font", FONTS["Andika-Regular.ttf"][0]]
    run.run(["montage", "-label", "%t"] + [os.path.join(out, p) for p in sprites] +
            ["-geometry", "150x150+6+6", "-tile", "10x"] + common +
            [os.path.join(work, "contact_sprites.png")])
    run.run(["montage", "-label", "%t"] + [os.path.join(out, p) for p in backgrounds] +
            ["-geometry", "640x360+6+6", "-tile", "2x"] + common +
            [os.path.join(work, "contact_backgrounds.png")])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--node-modules", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--contact-sheet", action="store_true")
    args = parser.parse_args()

    missing = run.missing_tools()
    if missing:
        sys.stderr.write("make_pack: missing tools: {} (scripts/setup.sh installs them)\n".format(
            ", ".join(missing)))
        return 2
    out, work = os.path.abspath(args.out), os.path.abspath(args.work)
    run.ensure_dir(out)
    for name in MANAGED:
        path = os.path.join(out, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)
    run.reset_dir(work)
    for sub in ("svg", "sfx", "music", "vo"):
        run.ensure_dir(os.path.join(work, sub))
    for sub in ("audio/sfx", "audio/music", "audio/vo", "fonts"):
        run.ensure_dir(os.path.join(out, sub))

    emoji = svg.Emoji(args.node_modules, pictures.EMOJI_NAMES)
    manifest = Manifest(out)
    jobs = run.Jobs(args.jobs)
    try:
        # The slowest chains first, so that they overlap with the many short ones.
        for piece, arrangement in music.LOOPS:
            jobs.submit(_loop, piece, arrangement, out, os.path.join(work, "music"), manifest)
        table, lines, sets = voices.load(os.path.join(HERE, "voices.json"))
        for slot, voice in sorted(table.items()):
            jobs.submit(_voice, slot, voice, [l for l in lines if l.voice == slot], out,
                        os.path.join(work, "vo"), manifest, jobs)
        jobs.submit(_jingle, out, os.path.join(work, "music"), manifest)
        all_pics = pictures.all_pictures(emoji)
        letters = [p for p in all_pics if p.meta.get("letter")]
        for pic in all_pics:
            if pic not in letters:
                jobs.submit(_picture, pic, out, work, manifest)

        def title_chain():
            for pic in letters:
                target = os.path.join(out, pic.path)
                run.ensure_dir(os.path.dirname(target))
                src = os.path.join(work, "svg", pic.path[:-4] + ".svg")
                run.ensure_dir(os.path.dirname(src))
                svg.render(pic.svg, src, target, pic.width, pic.height, pic.colors)
            _title(letters, out, work, manifest)

        jobs.submit(title_chain)
        for name in sounds.NAMES:
            jobs.submit(_effect, name, out, os.path.join(work, "sfx"), manifest)
        for name, (src, package, use) in FONTS.items():
            shutil.copyfile(src, os.path.join(out, "fonts", name))
            manifest.add("fonts/" + name, "font", package=package, use=use)
        jobs.wait()
    finally:
        jobs.close()

    manifest.sets = dict(sets)
    manifest.sets["cards"] = sorted(pictures.CARDS)
    manifest.sets["pickup"] = [n for n in sounds.NAMES if n.startswith("pickup_")]
    with open(os.path.join(out, "NOTICE"), "w", encoding="utf-8") as f:
        f.write(notice.text(emoji.version, sorted(pictures.CARDS)))
    manifest.add("NOTICE", "notice")
    manifest.write()
    if args.contact_sheet:
        contact_sheet(out, work, manifest)
    total = sum(e["bytes"] for e in manifest.entries.values())
    print("make_pack: {} files, {:.2f} MB in {}".format(len(manifest.entries), total / 1e6, out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
