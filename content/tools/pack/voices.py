"""The Czech voice lines: one festival run per player voice synthesises its whole phrase table,
then sox trims and pads every clip.

festival reads ISO-8859-2 for the Czech voices. Their default intonation is flat; a higher
f0 spread (int_general_params of festival-czech) makes praise sound livelier.
"""

import json
import os

from . import run


class Line:
    def __init__(self, name, set_name, slot, voice, text):
        self.name, self.set_name, self.slot = name, set_name, slot
        self.voice, self.text = voice, text


def load(path):
    """Reads the phrase table; returns (voices, lines, sets) with sets: set name -> clip names."""
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    voices = table["voices"]
    lines, sets = [], {}

    def add(set_name, slot, voice, texts, name_of):
        names = sets.setdefault(set_name, [])
        for n, text in enumerate(texts):
            line = Line(name_of(n), set_name, slot, voice, text)
            lines.append(line)
            names.append(line.name)

    slots = sorted(k for k in voices if k.isdigit())
    for kind, texts in table["per_slot"].items():
        for slot in slots:
            add(kind + slot, int(slot), slot, texts,
                lambda n, k=kind, s=slot: "{}{}_{}".format(k, s, n))
    for slot, texts in sorted(table["final"].items()):
        add("final" + slot, int(slot), slot, texts, lambda n, s=slot: "final{}_{}".format(s, n))
    # The narrator's sets belong to no slot.
    for set_name, texts in sorted(table.get("narrator", {}).items()):
        add(set_name, None, "narrator", texts, lambda n, s=set_name: "{}_{}".format(s, n))
    rnd = table["random"]
    for n, text in enumerate(rnd["lines"]):
        voice = rnd["voices"][n % len(rnd["voices"])]
        line = Line("random_{}".format(n), "random", None, voice, text)
        lines.append(line)
        sets.setdefault("random", []).append(line.name)
    return voices, lines, sets


def _scheme_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def synthesise(key, voice, lines, work):
    """One festival process for all lines of one voice (by its key in the phrase table: two keys
    may share a festival voice with other settings); writes <work>/<name>.wav per line."""
    script = [
        "({})".format(voice["festival"]),
        "(set! int_general_params (cons (list 'targ_func czech-int-targets) "
        "'((f0_mean {}) (f0_std {}))))".format(int(voice["f0_mean"]), int(voice["f0_std"])),
        "(Parameter.set 'Duration_Stretch {})".format(float(voice["stretch"])),
    ]
    for line in lines:
        wav = os.path.join(work, line.name + ".wav")
        script.append('(utt.save.wave (utt.synth (Utterance Text {})) {} \'riff)'.format(
            _scheme_string(line.text), _scheme_string(wav)))
    path = os.path.join(work, "voice_{}.scm".format(key))
    with open(path, "wb") as f:
        f.write(("\n".join(script) + "\n").encode("iso-8859-2"))
    run.run(["festival", "-b", path])
    for line in lines:
        if not os.path.exists(os.path.join(work, line.name + ".wav")):
            raise run.ToolError("festival wrote no clip for " + line.name)


def trim(raw, out):
    """48 kHz float, rumble filtered, silence trimmed at both ends, with a short lead and tail."""
    run.sox(raw, "-b", "32", "-e", "floating-point", out, "rate", "-v", "48000",
            "highpass", "70",
            "silence", "1", "0.01", "0.3%", "reverse", "silence", "1", "0.01", "0.3%", "reverse",
            "fade", "q", "0.005", "reverse", "fade", "q", "0.03", "reverse", "pad", "0.03", "0.12")
