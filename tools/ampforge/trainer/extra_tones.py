#!/usr/bin/python3
"""A captures folder whose tones part has more steady sines: the corpus's 95 tones reach 50 Hz - 12 kHz,
about 30 of them under 400 Hz, so the THD term sees few bass notes and the model is free between them.

Usage: extra_tones.py CAPTURES OUT --ampforge BIN --models amp03 ampb01 ... [--count 300] [--seed 15]
OUT gets every file of CAPTURES linked except the tones part: tones.f32 and tones.txt with COUNT more
sines (50 Hz - 2 kHz log-uniform, -42 ... -3 dBFS peak, 0.62 s with 10 ms fades and 30 ms gaps) after
a quarter second of silence, and <model>.tones.f32 for each model: its capture, then `ampforge play` of
the added part at the capture's level (the gain fitted on the capture's own tones part, which the
render must reproduce to 1e-9 of its energy, or the model is refused). The captured part is kept
sample for sample, so a model's other parts and figures are the captures'."""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from twopass import link_captures  # noqa: E402

FS = 48000
TONE, FADE, GAP = int(0.62 * FS), int(0.01 * FS), int(0.03 * FS)


def added_tones(count, seed):
    """(signal, [(start, length, hz)]) of the added sines, starting after a quarter second of silence."""
    rng = np.random.default_rng(seed)
    lead = FS // 4
    out = np.zeros(lead + count * (TONE + GAP), dtype=np.float64)
    rows = []
    i = np.arange(TONE)
    env = np.minimum(1.0, np.minimum(i / FADE, (TONE - 1 - i) / FADE))
    for k in range(count):
        hz = 50.0 * 40.0 ** rng.uniform()
        peak = 10.0 ** (rng.uniform(-42.0, -3.0) / 20.0)
        at = lead + k * (TONE + GAP)
        out[at:at + TONE] = peak * env * np.sin(2 * np.pi * rng.uniform() + 2 * np.pi * hz * i / FS)
        rows.append((at + FADE, TONE - 2 * FADE, hz))
    return out.astype(np.float32), rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("captures")
    ap.add_argument("out")
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--models", nargs="+", required=True)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=15)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    di = np.fromfile(os.path.join(args.captures, "tones.f32"), dtype="<f4")
    rows = [line.split() for line in open(os.path.join(args.captures, "tones.txt"))]
    extra, added = added_tones(args.count, args.seed)
    src = os.path.join(args.out, "tones.f32")
    np.concatenate([di, extra]).astype("<f4").tofile(src)
    with open(os.path.join(args.out, "tones.txt"), "w") as f:
        for a, b, hz in rows:
            f.write(f"{a} {b} {hz}\n")
        for a, b, hz in added:
            f.write(f"{a + len(di)} {b} {hz:.6f}\n")
    with tempfile.TemporaryDirectory() as tmp:
        for m in args.models:
            cap = np.fromfile(os.path.join(args.captures, f"{m}.tones.f32"), dtype="<f4")
            dst = os.path.join(tmp, f"{m}.f32")
            subprocess.run([args.ampforge, "play", m, src, dst], check=True)
            y = np.fromfile(dst, dtype="<f4").astype(np.float64)
            c = cap.astype(np.float64)
            g = float(np.dot(y[:len(c)], c) / max(np.dot(y[:len(c)], y[:len(c)]), 1e-30))
            resid = float(np.sum((c - g * y[:len(c)]) ** 2) / max(np.sum(c ** 2), 1e-30))
            if resid > 1e-9:
                sys.exit(f"{m}: the render differs from its capture ({resid:.3g} of its energy)")
            np.concatenate([cap, (g * y[len(c):]).astype("<f4")]).astype("<f4").tofile(
                os.path.join(args.out, f"{m}.tones.f32"))
            print(f"{m}: gain {20 * np.log10(g):+.3f} dB, residual {resid:.2g}")
    link_captures(args.captures, args.out, {"tones.f32", "tones.txt"} | {f"{m}.tones.f32" for m in args.models})


if __name__ == "__main__":
    main()
