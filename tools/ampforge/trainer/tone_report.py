#!/usr/bin/python3
"""The tones part's loss terms, sine by sine, for model files against their captures: the ESR of
each steady sine (the middle SEGMENT samples) and its error outside the harmonics, as train.py
weighs them. Shows which sines a model cannot follow.
Usage: tone_report.py WORK_DIR NAME FILE.nam [NAME FILE.nam ...] [--worst N]"""

import argparse
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train  # noqa: E402
import wavenet  # noqa: E402


def sine_terms(model, tdi, ttarget, tones):
    """(Hz, input level dBFS RMS, ESR, error outside the harmonics over the energy) per steady sine."""
    rf, n = wavenet.RECEPTIVE_FIELD, train.SEGMENT
    win = torch.hann_window(n, periodic=True)
    rows = []
    with torch.no_grad():
        for a, b, hz in tones:
            s = a + (b - n) // 2
            p = model(torch.from_numpy(tdi[s - rf + 1:s + n])[None])[0]
            y = torch.from_numpy(ttarget[s:s + n])
            err = float(torch.mean((p - y) ** 2) / (torch.mean(y ** 2) + 1e-9))
            e, t = torch.fft.rfft((p - y) * win), torch.fft.rfft(y * win)
            alias = float(torch.sum(torch.abs(e[train.non_harmonic_mask(hz)]) ** 2) / (torch.sum(torch.abs(t) ** 2) + 1e-12))
            level = 10 * np.log10(np.mean(tdi[s:s + n].astype(np.float64) ** 2) + 1e-20)
            rows.append((hz, level, err, alias))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("pairs", nargs="+")
    ap.add_argument("--worst", type=int, default=6)
    args = ap.parse_args()
    torch.set_num_threads(1)
    tones = train.load_tones(args.work)
    tdi = train.load(f"{args.work}/tones.f32")
    for name, path in zip(args.pairs[::2], args.pairs[1::2]):
        rows = sine_terms(wavenet.read_nam(path)[0], tdi, train.load(f"{args.work}/{name}.tones.f32"), tones)
        r = np.array(rows)
        print(f"{name} ({path}): sine ESR median {np.median(r[:, 2]):.3f}, mean {r[:, 2].mean():.3f}; "
              f"outside the harmonics median {np.median(r[:, 3]):.2e}, mean {r[:, 3].mean():.2e}")
        for hz, level, err, alias in sorted(rows, key=lambda q: -q[2])[:args.worst]:
            print(f"  {hz:7.0f} Hz at {level:6.1f} dBFS: ESR {err:.3f}, outside the harmonics {alias:.2e}")


if __name__ == "__main__":
    main()
