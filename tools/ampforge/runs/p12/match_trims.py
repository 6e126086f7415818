#!/usr/bin/python3
"""Brings stage files to the installed trims: a file trained on captures rendered at older trims
(tools/ampforge/ModelTrims.h then) plays louder or softer than the trims levelforge now holds by the
difference, and levelforge would carry that into the trims it writes. Replaces each LAYOUT/out/<model>.nam
link, and its outputs in LAYOUT/work, with copies scaled by (trim now - trim at capture) dB.
Usage: match_trims.py LAYOUT CAPTURE_TRIMS.h MODEL..."""

import os
import re
import shutil
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
VARIANTS = ("amp", "bamp", "ampb", "bampb")
sys.path.insert(0, os.path.join(ROOT, "tools", "ampforge", "trainer"))
import retrim  # noqa: E402


def trims(path):
    rows = re.findall(r"\{([^{}]*)\}", open(path).read().split("modelOutputTrimDb")[1])
    return {f"{v}0{p + 1}": float(x) for v, row in zip(VARIANTS, rows) for p, x in enumerate(row.split(","))}


def installed_less_captured(then_h):
    """Per model, the trim installed now less the trim at capture (then_h), dB."""
    then, now = trims(then_h), trims(os.path.join(ROOT, "tools", "ampforge", "ModelTrims.h"))
    return {m: now[m] - then[m] for m in then}


def main():
    layout, then_h, models = sys.argv[1], sys.argv[2], sys.argv[3:]
    shifts = installed_less_captured(then_h)
    out = os.path.join(layout, "out")
    for m in models:
        path = os.path.join(out, f"{m}.nam")
        src = os.path.realpath(path)
        os.remove(path)
        shutil.copy(src, path)
        db = shifts[m]
        retrim.rewrite(path, db)
        for part in ("reference", "check"):
            f = os.path.join(layout, "work", f"{m}.{part}-model.f32")
            y = np.fromfile(os.path.realpath(f), dtype="<f4") * np.float32(10 ** (db / 20))
            os.remove(f)
            y.astype("<f4").tofile(f)
        print(f"{m}: {db:+.3f} dB")


if __name__ == "__main__":
    main()
