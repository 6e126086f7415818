#!/usr/bin/python3
"""Puts several stages' files up as one stage for pick.py: for each model, of the stages that hold it,
the file that plays the most THD cases within 1.5x with its own aliasing at most pick.py's margin above
the installed file's, then the lower validation ESR. Each stage is measured by runs/p4/measure.py.
Usage: merge.py INSTALLED.json OUT_DIR OUT.json STAGE_DIR STAGE.json [STAGE_DIR STAGE.json ...]
(OUT_DIR gets out/ and work/ links to the chosen stage's files, OUT.json their measurements)."""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "p4"))
sys.path.insert(0, os.path.join(HERE, "..", "p9"))
from measure import thd_within  # noqa: E402
from pick import WORST, alias_held  # noqa: E402

FIGURES = ("report.json", "reference-model.f32", "check-model.f32")


def main():
    installed = json.load(open(sys.argv[1]))
    out_dir, out_json = os.path.realpath(sys.argv[2]), sys.argv[3]
    stages = [(os.path.realpath(d), json.load(open(j))) for d, j in zip(sys.argv[4::2], sys.argv[5::2])]
    best = {}
    for stage, figures in stages:
        for m in figures["esr"]:
            if not alias_held(installed["alias"][m], figures["alias"][m]) or figures["esr"][m] > WORST:
                continue
            key = (thd_within(figures["thd"][m]), -figures["esr"][m])
            if m not in best or key > best[m][0]:
                best[m] = (key, stage, figures)
    merged = {k: {} for k in ("thd", "esr", "dc", "alias")}
    for sub in ("out", "work"):
        os.makedirs(os.path.join(out_dir, sub), exist_ok=True)
    for m, (_, stage, figures) in sorted(best.items()):
        links = [(os.path.join(stage, "out", f"{m}.nam"), os.path.join(out_dir, "out", f"{m}.nam"))]
        links += [(os.path.join(stage, "work", f"{m}.{k}"), os.path.join(out_dir, "work", f"{m}.{k}")) for k in FIGURES]
        for src, dst in links:
            if os.path.lexists(dst):
                os.remove(dst)
            os.symlink(src, dst)
        for k in merged:
            merged[k][m] = figures[k][m]
        print(f"{m}: {os.path.basename(stage)} (THD within 1.5x {thd_within(figures['thd'][m])}, ESR {figures['esr'][m]:.4f})")
    json.dump(merged, open(out_json, "w"), indent=1)


if __name__ == "__main__":
    main()
