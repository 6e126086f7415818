#!/usr/bin/python3
"""Level trims of the reference amplifier: its loudness on the reference clip
follows the make-up shape of the given model loudness anchors (profiles 1, 2, 5, 9).

Reads the output of `ampforge measure` (made with the trims in ReferenceAmp.cpp)
and prints the new trim table for ReferenceAmp.cpp.
Usage: ampforge measure | calibrate.py CURRENT_TRIMS_JSON"""

import json
import sys

import numpy as np

# Given anchors of the model loudness table (make-up in dB), by variant: profile -> dB.
ANCHORS = [
    {1: 24.438, 2: 18.331, 5: 6.873, 9: -2.018},
    {1: 1.445, 2: 1.539, 5: 2.657, 9: 0.302},
    {1: 8.857, 2: 2.276, 5: -0.337, 9: -0.477},
    {1: 1.535, 2: 0.438, 5: -0.798, 9: 0.310},
]
PREFIX = ["amp", "bamp", "ampb", "bampb"]


def main():
    current = np.array(json.loads(sys.argv[1])) if len(sys.argv) > 1 else np.zeros((4, 9))
    level = {}
    for line in sys.stdin:
        f = line.split()
        if f and f[0] != "model":
            level[f[0]] = float(f[1])
    # Untrimmed loudness, then one constant K for all variants: loudness + make-up = K.
    raw = np.array([[level[f"{PREFIX[v]}0{p}"] - current[v][p - 1] for p in range(1, 10)] for v in range(4)])
    pairs = [(v, p, m) for v in range(4) for p, m in ANCHORS[v].items()]
    k = np.mean([raw[v][p - 1] + m for v, p, m in pairs])
    trims = np.zeros((4, 9))
    for v in range(4):
        ps = sorted(ANCHORS[v])
        at = [k - ANCHORS[v][p] - raw[v][p - 1] for p in ps]
        trims[v] = np.interp(np.arange(1, 10), ps, at)
    print(f"// K = {k:.3f} dB")
    for v in range(4):
        print("    { " + ", ".join(f"{t:.3f}" for t in trims[v]) + " },")


if __name__ == "__main__":
    main()
