#!/usr/bin/python3
"""Chooses each model's file for the install: a stage's file where it plays more of the four THD sines
within 1.5x of the amplifier than the installed one, its own aliasing is at most ALIAS_DB higher on every
tone and the set's validation ESR stays within its bounds (median, worst); the installed file elsewhere.
Both sets are measured by runs/p4/measure.py (--json).
Usage: pick.py INSTALLED.json STAGE.json STAGE_DIR BEFORE_LAYOUT RUN   (writes RUN/x for `install.sh RUN/x 2`;
       BEFORE_LAYOUT: the last install's p2 layout, whose figures the kept files keep)"""

import json
import os
import shutil
import statistics
import sys

MEDIAN, WORST = 0.0099, 0.0195  # a little inside the goal's 0.01 and 0.02
ALIAS_DB = 3.0
ALIAS_FLOOR = -40.0  # own aliasing below this counts as none
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
LEGACY = os.path.join(ROOT, "resources", "assets", "main", "legacy")
sys.path.insert(0, os.path.join(HERE, "..", "p4"))
from measure import thd_within as within  # noqa: E402


def alias_held(old, new):
    """Whether a file's own aliasing stays within ALIAS_DB of the installed file's on every tone, or
    under ALIAS_FLOOR."""
    return all(b <= max(a + ALIAS_DB, ALIAS_FLOOR) for a, b in zip(old, new))


def choose(old, new):
    """The models whose stage file is taken, and the set's ESR figures with them."""
    names = sorted(old["esr"])
    gain = {n: within(new["thd"][n]) - within(old["thd"][n]) for n in names if n in new["esr"]}
    take = {n for n, g in gain.items() if g > 0 and new["esr"][n] <= WORST and alias_held(old["alias"][n], new["alias"][n])}

    def esr(chosen):
        return [new["esr"][n] if n in chosen else old["esr"][n] for n in names]

    # Give back the files that lower the median most for what they gain, until it holds.
    while take and statistics.median(esr(take)) > MEDIAN:
        now = statistics.median(esr(take))
        back = max(take, key=lambda n: ((now - statistics.median(esr(take - {n}))) / gain[n], -gain[n]))
        take.discard(back)
    return take, gain, statistics.median(esr(take)), max(esr(take))


def link_figures(src_work, dst_work, m):
    for k in ("report.json", "reference-model.f32", "check-model.f32"):
        os.symlink(os.path.realpath(os.path.join(src_work, f"{m}.{k}")), os.path.join(dst_work, f"{m}.{k}"))


def main():
    old, new = (json.load(open(p)) for p in sys.argv[1:3])
    stage, before, run = (os.path.realpath(p) for p in sys.argv[3:6])
    take, gain, median, worst = choose(old, new)
    x = os.path.join(run, "x")
    shutil.rmtree(x, ignore_errors=True)
    out, work = os.path.join(x, "p2", "out"), os.path.join(x, "p2", "work")
    os.makedirs(out)
    os.makedirs(work)
    os.symlink(os.path.realpath(os.path.join(before, "..", "p1")), os.path.join(x, "p1"))
    for m in sorted(old["esr"]):
        if m in take:
            os.symlink(os.path.join(stage, "out", f"{m}.nam"), os.path.join(out, f"{m}.nam"))
            link_figures(os.path.join(stage, "work"), work, m)
        else:
            shutil.copy(os.path.join(LEGACY, f"{m}.nam"), out)
            link_figures(os.path.join(before, "work"), work, m)
        g = gain.get(m, 0)
        worse = max(b - a for a, b in zip(old["alias"][m], new["alias"][m])) if m in new["alias"] else 0.0
        print(f"{m}: {'stage' if m in take else 'installed'} (THD within 1.5x {within(old['thd'][m])} -> "
              f"{within(old['thd'][m]) + g if m in gain else '-'}, ESR {old['esr'][m]:.4f} -> "
              f"{new['esr'].get(m, float('nan')):.4f}, own aliasing at most {worse:+.1f} dB)")
    print(f"{len(take)} stage files; the set's ESR median {median:.4f}, worst {worst:.4f}")


if __name__ == "__main__":
    main()
