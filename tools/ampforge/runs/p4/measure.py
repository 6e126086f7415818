#!/usr/bin/python3
"""The rig checker's model sections for a few model files before a whole set exists: validation ESR
against a fresh capture, THD of the four sines model / amplifier, output at zero input, and the model's
own non-harmonic energy re the fundamental for the -6 dBFS tones of the alias section.
Usage: measure.py MODEL_DIR NAME ... [--ampforge A] [--voiced 0|1] [--json FILE]
(the capture point: KORVEX_FORGE_VOICED as the models were trained)."""

import argparse
import json
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "rigcheck"))
import rigcheck  # noqa: E402


def thd_within(t):
    """How many of a model's four THD cases (a figures file's thd entry) are within 1.5x of the amplifier's."""
    return rigcheck.thd_within(t["model"], t["reference"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("models")
    ap.add_argument("names", nargs="+")
    ap.add_argument("--ampforge", default=os.path.join(ROOT, "build", "forge-tools", "tools", "ampforge", "ampforge"))
    ap.add_argument("--voiced", default="1")
    ap.add_argument("--work", default="/tmp/p4-measure")
    ap.add_argument("--json", default="")
    args = ap.parse_args()
    os.environ["KORVEX_FORGE_VOICED"] = args.voiced
    rigcheck.MODEL_DIR = os.path.abspath(args.models)
    rigcheck.MODELS = args.names

    class Args:
        build = os.path.join(ROOT, "build", "test")
        forge_build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(args.ampforge))))
        work = args.work
        jobs = 2
    rig = rigcheck.Rig(Args)
    rig.ampforge = os.path.abspath(args.ampforge)
    res = {}
    rigcheck.section_thd(rig, res)
    rigcheck.section_esr(rig, res)
    zero = rigcheck.play_models(args.names, np.zeros(rigcheck.FS // 2))
    res["dc"] = {n: 20 * np.log10(max(abs(float(np.mean(y[-rigcheck.FS // 4:]))), 1e-12)) for n, y in zero.items()}
    fs = rigcheck.FS
    res["alias"] = {}
    for hz in rigcheck.ALIAS_TONES:
        out = rigcheck.play_models(args.names, rigcheck.sine(hz, -6.0, 1.0))
        for n, y in out.items():
            fund, _, other = rigcheck.harmonic_split(y[fs // 4:fs // 4 + fs // 2], hz)
            res["alias"].setdefault(n, []).append(10 * np.log10(max(other, 1e-30) / max(fund, 1e-30)))
    for n in args.names:
        t = res["thd"][n]
        within = thd_within(t)
        print(f"{n}: ESR {res['esr'][n]:.5f}; THD % model/amp "
              + ", ".join(f"{a:.2f}/{b:.2f}" for a, b in zip(t["model"], t["reference"]))
              + f" ({within} of 4 within 1.5x); zero input {res['dc'][n]:.1f} dBFS; own non-harmonic dB "
              + " / ".join(f"{v:+.1f}" for v in res["alias"][n]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(res, f)


if __name__ == "__main__":
    main()
