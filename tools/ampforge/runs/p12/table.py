#!/usr/bin/python3
"""This pass's stage table for its README: per model and stage, the THD cases within 1.5x, the trainer's
validation ESR and the own aliasing's largest rise over the installed file's (runs/p4/measure.py JSONs).
Usage: table.py RUN INSTALLED.json STAGE...   (RUN/<stage>.json and RUN/<stage>/work/<model>.report.json)"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "p4"))
from measure import thd_within  # noqa: E402

run, installed, stages = sys.argv[1], json.load(open(sys.argv[2])), sys.argv[3:]
figures = {s: json.load(open(os.path.join(run, f"{s}.json"))) for s in stages}
models = sorted({m for f in figures.values() for m in f["esr"]})
print("| model | installed | " + " | ".join(stages) + " |")
print("|---|---|" + "---|" * len(stages))
for m in models:
    cells = [f"{thd_within(installed['thd'][m])} / {installed['esr'][m]:.4f}"]
    for s in stages:
        f = figures[s]
        if m not in f["esr"]:
            cells.append("")
            continue
        esr = json.load(open(os.path.join(run, s, "work", f"{m}.report.json")))["validation_esr"]
        rise = max(b - a for a, b in zip(installed["alias"][m], f["alias"][m]))
        cells.append(f"{thd_within(f['thd'][m])} / {esr:.4f} / {rise:+.1f}")
    print(f"| {m} | " + " | ".join(cells) + " |")
