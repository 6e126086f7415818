#!/usr/bin/python3
"""The run's table for the README: per model, measure.py's figures of the shipped file and of the run's
file (validation ESR, THD cases within 1.5x of the amplifier, output at zero input, own non-harmonic
energy for the alias tones) and the trainer's steps.
Usage: figures.py SHIPPED.json RUN.json STAGE_WORK_DIR   (the JSON files of measure.py --json)"""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "p4"))
from measure import thd_within as within  # noqa: E402


def main():
    shipped, run = (json.load(open(p)) for p in sys.argv[1:3])
    work = sys.argv[3]
    print("| model | validation ESR shipped / run | steps | THD within 1.5× shipped / run | zero input (dBFS) "
          "| own non-harmonic energy at 997 / 4999 / 7001 / 9973 Hz, shipped → run (dB re fundamental) |")
    print("|---|---|---|---|---|---|")
    names = sorted(run["esr"], key=lambda n: (n.rstrip("0123456789"), n))
    for n in names:
        rep = os.path.join(work, f"{n}.report.json")
        steps = json.load(open(rep))["steps"] if os.path.exists(rep) else ""
        s = shipped["esr"].get(n)
        print(f"| {n} | {s:.4f} / {run['esr'][n]:.4f} | {steps} | {within(shipped['thd'][n])} / "
              f"{within(run['thd'][n])} | " + f"{run['dc'][n]:.0f}".replace("-", "−") + " | "
              + " / ".join(f"{v:+.1f}".replace("-", "−") for v in shipped["alias"][n]) + " → "
              + " / ".join(f"{v:+.1f}".replace("-", "−") for v in run["alias"][n]) + " |")
    ratios = sorted(run["esr"][n] / shipped["esr"][n] for n in names)
    print(f"\n{len(names)} models: validation ESR median {statistics.median(run['esr'][n] for n in names):.4f}, "
          f"worst {max(run['esr'][n] for n in names):.4f} (shipped, the same models: median "
          f"{statistics.median(shipped['esr'][n] for n in names):.4f}, worst "
          f"{max(shipped['esr'][n] for n in names):.4f}); run / shipped {ratios[0]:.2f} … {ratios[-1]:.2f}.")


if __name__ == "__main__":
    main()
