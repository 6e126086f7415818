#!/usr/bin/python3
"""Checks the trainer's forward pass and weight order against the format's
reference outputs for files of the embedded shape.
Usage: check_conformance.py CONFORMANCE_NAM_DIR"""

import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavenet  # noqa: E402


def main():
    d = sys.argv[1]
    x = torch.from_numpy(np.fromfile(f"{d}/input.f32", dtype="<f4").astype(np.float64))[None]
    worst = 0.0
    for name in ["a2-3ch", "a2-3ch-random", "a2-3ch-random-generic-spelling"]:
        m, doc = wavenet.read_nam(f"{d}/{name}.nam")
        m = m.double()
        with torch.no_grad():
            # The engine pre-warms with zero blocks of 64 until the receptive field is covered.
            warm = -(-wavenet.RECEPTIVE_FIELD // 64) * 64
            y = m(torch.cat([torch.zeros(1, warm, dtype=torch.float64), x], 1), causal_pad=True)[0, warm:].numpy()
            cold = m(x, causal_pad=True)[0].numpy()
        diff = np.abs(y - np.fromfile(f"{d}/{name}.expected.f32", dtype="<f4")).max()
        worst = max(worst, diff)
        line = f"{name}: max |difference| {diff:.2e}"
        path = f"{d}/{name}.noprewarm.expected.f32"
        if os.path.exists(path):
            cold_diff = np.abs(cold - np.fromfile(path, dtype="<f4")).max()
            worst = max(worst, cold_diff)
            line += f", without pre-warm {cold_diff:.2e}"
        same = np.array_equal(m.export_weights(), np.array(doc["weights"], dtype=np.float32))
        print(line + f", weights read back {'identical' if same else 'DIFFERENT'}")
        if not same:
            worst = 1.0
    print("ok" if worst < 1e-5 else "FAILED")
    return 0 if worst < 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main())
