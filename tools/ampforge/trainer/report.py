#!/usr/bin/python3
"""Figures of the trained models for tools/ampforge/README.md: one row per model
file (validation and check ESR, loudness, THD and spectral centroid of the model,
training steps and time), and the alignment check of neighbouring profiles.
Usage: report.py WORK_DIR AMPFORGE [MODEL_DIR]
A model WORK_DIR has no report of (not trained in this run) keeps its row of tools/ampforge/README.md."""

import json
import os
import subprocess
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train  # noqa: E402
import wavenet  # noqa: E402


def thd(y, hz=200.0, fs=48000):
    seg = y[-fs:].astype(np.float64)
    power = np.abs(np.fft.rfft(seg)) ** 2
    k = int(hz)
    harm = sum(power[k * h] for h in range(2, 11) if k * h < len(power))
    return float(np.sqrt(harm / power[k]))


def centroid(y, fs=48000, n=4096):
    acc = np.zeros(n // 2 + 1)
    win = np.hanning(n)
    for s in range(0, len(y) - n, n // 2):
        acc += np.abs(np.fft.rfft(y[s:s + n] * win)) ** 2
    f = np.arange(len(acc)) * fs / n
    return float(np.sum(f[1:] * acc[1:]) / np.sum(acc[1:]))


def lag_of_peak(a, b, lags=range(-3, 4)):
    return max(lags, key=lambda L: float(np.dot(a[16:-16], np.roll(b, -L)[16:-16])))


def main():
    work, ampforge = sys.argv[1], sys.argv[2]
    model_dir = sys.argv[3] if len(sys.argv) > 3 else "resources/assets/main/legacy"
    torch.set_num_threads(2)
    names = [line.split("\t")[0] for line in subprocess.check_output([ampforge, "list"]).decode().splitlines()]
    lead = {line.split("\t")[0]: int(line.split("\t")[7])
            for line in subprocess.check_output([ampforge, "list"]).decode().splitlines()}
    tone = (0.1 * np.sin(2 * np.pi * 200.0 * np.arange(72000) / 48000)).astype(np.float32)
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
    recorded = {line.split(" | ")[0][2:]: line.rstrip("\n") for line in open(readme) if line.startswith("| ") and ".nam |" in line}
    rows = []
    print("| model file | validation ESR | check ESR | loudness (dB) | THD (%) | centroid (Hz) | steps | training (s) |")
    print("|---|---|---|---|---|---|---|---|")
    for name in names:
        if not os.path.exists(f"{work}/{name}.report.json"):
            print(recorded[f"{name}.nam"])
            continue
        r = json.load(open(f"{work}/{name}.report.json"))
        model, doc = wavenet.read_nam(f"{model_dir}/{name}.nam")
        ref_out = np.fromfile(f"{work}/{name}.reference-model.f32", dtype="<f4")
        t = 100 * thd(train.play(model, tone))
        c = centroid(ref_out)
        rows.append((name, r))
        print(f"| {name}.nam | {r['validation_esr']:.5f} | {r['check_esr']:.5f} | {doc['metadata']['loudness']:.2f} | {t:.1f} | {c:.0f} "
              f"| {r['steps']} | {r['seconds']:.0f} |")
    amps = [r for n, r in rows if not n.startswith("pedal")]
    val = sorted(r["validation_esr"] for r in amps)
    print()
    print(f"Amplifier models: median validation ESR {np.median(val):.6f}, worst {val[-1]:.5f}; "
          f"training time of the models trained in this run {sum(r['seconds'] for _, r in rows) / 60:.0f} min of CPU.")
    print()
    # Alignment: peak of the cross-correlation of neighbouring profiles after the player's delays.
    print("Alignment (lag of the cross-correlation peak between profile p and p+1 after the player's delay; 0 = in step):")
    for prefix in ["amp", "bamp", "ampb", "bampb"]:
        if not all(os.path.exists(f"{work}/{prefix}0{p}.reference-model.f32") for p in range(1, 10)):
            print(f"- {prefix}: not every profile trained in this run")
            continue
        lags, raw = [], []
        for p in range(1, 9):
            a = np.fromfile(f"{work}/{prefix}0{p}.reference-model.f32", dtype="<f4")
            b = np.fromfile(f"{work}/{prefix}0{p + 1}.reference-model.f32", dtype="<f4")
            da, db = lead[f"{prefix}0{p}"], lead[f"{prefix}0{p + 1}"]
            raw.append(lag_of_peak(a, b))
            lags.append(lag_of_peak(np.concatenate([np.zeros(da), a])[:len(a)], np.concatenate([np.zeros(db), b])[:len(b)]))
        print(f"- {prefix}: aligned {lags}; without the delay {raw}")


if __name__ == "__main__":
    main()
