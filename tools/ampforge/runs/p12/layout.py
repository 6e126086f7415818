#!/usr/bin/python3
"""Rebuilds install.sh's layout of the installed set, for a pass whose earlier layouts are gone: every
installed file copied in, its report.json from its row of tools/ampforge/README.md's model table, and its
outputs on the corpus's reference and check clips played again.
Usage: layout.py CAPTURES LAYOUT   (writes LAYOUT/p2/{out,work} and an empty LAYOUT/p1;
       CAPTURES holds `ampforge corpus 1`'s reference.f32 and check.f32)"""

import json
import os
import shutil
import subprocess
import sys

import torch

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
LEGACY = os.path.join(ROOT, "resources", "assets", "main", "legacy")
README = os.path.join(ROOT, "tools", "ampforge", "README.md")
AMPFORGE = os.path.join(ROOT, "build", "forge-tools", "tools", "ampforge", "ampforge")
sys.path.insert(0, os.path.join(ROOT, "tools", "ampforge", "trainer"))
import train  # noqa: E402
import wavenet  # noqa: E402


def readme_rows():
    """model -> (validation ESR, check ESR, steps, seconds) from the forge report's table."""
    rows = {}
    for line in open(README):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 8 and cells[0].endswith(".nam"):
            rows[cells[0][:-4]] = (float(cells[1]), float(cells[2]), int(cells[6]), float(cells[7]))
    return rows


def main():
    captures, layout = (os.path.realpath(p) for p in sys.argv[1:3])
    out, work = os.path.join(layout, "p2", "out"), os.path.join(layout, "p2", "work")
    os.makedirs(out, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    os.makedirs(os.path.join(layout, "p1"), exist_ok=True)
    torch.set_num_threads(4)
    rows = readme_rows()
    lead = {f[0]: int(f[7]) for f in (line.split("\t") for line in
                                       subprocess.check_output([AMPFORGE, "list"]).decode().splitlines())}
    clips = {part: train.load(os.path.join(captures, f"{part}.f32")) for part in ("reference", "check")}
    for m in sorted(n for n in rows if not n.startswith("pedal")):
        shutil.copy(os.path.join(LEGACY, f"{m}.nam"), out)
        model, doc = wavenet.read_nam(os.path.join(out, f"{m}.nam"))
        val, check, steps, seconds = rows[m]
        report = {"model": m, "validation_esr": val, "check_esr": check,
                  "loudness": doc["metadata"]["loudness"], "steps": steps, "seconds": seconds, "lead": lead[m]}
        json.dump(report, open(os.path.join(work, f"{m}.report.json"), "w"))
        for part, di in clips.items():
            train.play(model, di).astype("<f4").tofile(os.path.join(work, f"{m}.{part}-model.f32"))
        print(m)


if __name__ == "__main__":
    main()
