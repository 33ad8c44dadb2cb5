"""The NOTICE of the content pack: where every shipped file comes from and under which licence.

Debian's copyright files are copied verbatim; the emoji package ships no licence file, so its
MIT notice is written here.
"""

import os
import subprocess

FLUENT_MIT = """MIT License

Copyright (c) Microsoft Corporation.

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
"""

# Debian packages whose data ends up in the pack, with what comes from each.
DEBIAN = [
    ("fonts-sil-andika", "fonts/Andika-Regular.ttf, copied unchanged (OFL-1.1 with Reserved "
                         "Font Names \"Andika\" and \"SIL\")"),
    ("fonts-quicksand", "fonts/Quicksand-Bold.ttf, copied unchanged (OFL-1.1); the font also "
                        "draws the letters of sprites/jingle/"),
    ("fluid-soundfont-gm", "the instrument samples (FluidR3_GM.sf2, MIT) from which "
                           "audio/music/*.ogg and audio/sfx/jingle.ogg are rendered"),
    ("festvox-czech-krb", "the diphone voice (GPL-3.0-or-later) from which the slot 0 lines "
                          "and every other random line of audio/vo/ are synthesised"),
    ("festvox-czech-dita", "the diphone voice (GPL-3.0-or-later) from which the slot 1 lines "
                           "and every other random line of audio/vo/ are synthesised"),
    ("festival-czech", "the Czech text analysis for festival (GPL-2.0-or-later) used for "
                       "audio/vo/"),
]


def _version(package):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown version"


def _read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def text(emoji_version, card_subjects):
    rule = "=" * 78 + "\n"
    parts = [
        "Default content pack of the pairs game: sources and licences\n",
        rule,
        "Made at build time by content/tools/make_pack.py from the Debian packages and the npm\n"
        "package below; nothing else was downloaded. The drawings that are not emoji (card\n"
        "back, bear arms, backgrounds, buttons, panels, turn marker, menu icons, the startup\n"
        "logo), the sound effects (synthesised with sox) and the music (composed as MIDI in\n"
        "content/tools/pack/music.py) are the project's own work.\n\n",
        rule,
        "npm @iconify-json/fluent-emoji {} (Fluent Emoji by Microsoft Corporation, MIT)\n".format(
            emoji_version),
        "Used for: sprites/cards/<subject>.png ({}), sprites/ui/avatar0.png and avatar1.png.\n"
        "Source of the artwork: https://github.com/microsoft/fluentui-emoji\n"
        "The package ships no licence file; its licence is MIT:\n\n".format(
            ", ".join(card_subjects)),
        FLUENT_MIT, "\n",
    ]
    for package, use in DEBIAN:
        parts += [rule, "Debian package {} {}\n".format(package, _version(package)),
                  "Used for: {}\n\n".format(use)]
        copyright_file = "/usr/share/doc/{}/copyright".format(package)
        if os.path.exists(copyright_file):
            parts.append(_read(copyright_file))
        parts.append("\n")
    gpl = "/usr/share/common-licenses/GPL-3"
    parts += [rule,
              "The voice clips are synthesised speech made by joining recorded diphones of the\n"
              "GPL-licensed voices above. Their complete source is the Debian source packages\n"
              "festvox-czech-krb and festvox-czech-dita, with the phrase table\n"
              "content/tools/voices.json and the script content/tools/pack/voices.py.\n\n"]
    if os.path.exists(gpl):
        parts += ["Text of the GNU General Public License, version 3:\n\n", _read(gpl)]
    return "".join(parts)
