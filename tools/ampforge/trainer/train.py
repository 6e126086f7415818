#!/usr/bin/python3
"""Fits the embedded WaveNet shape to rendered captures and writes ".nam" files.

Usage: train.py WORK_DIR OUT_DIR --models amp01 amp02 ... [--threads 1]
WORK_DIR holds the DI parts (<part>.f32) and the targets (<model>.<part>.f32)
that `ampforge corpus` and `ampforge render` made. Models listed together are
trained in order, each starting from the previous one's weights."""

import argparse
import json
import os
import subprocess
import sys
import time
import zlib

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavenet  # noqa: E402

SEGMENT = 16384
BATCH = 4
PREWARM = 6400  # zero samples the engine feeds before playing (blocks of 64)


def load(path):
    return np.fromfile(path, dtype="<f4")


def play(model, x):
    """Output of a freshly loaded, pre-warmed engine for input x."""
    with torch.no_grad():
        xt = torch.cat([torch.zeros(PREWARM), torch.from_numpy(x)])[None]
        return model(xt, causal_pad=True)[0, PREWARM:].numpy()


def esr(target, pred, skip=0):
    t, p = target[skip:].astype(np.float64), pred[skip:].astype(np.float64)
    return float(np.sum((t - p) ** 2) / max(np.sum(t ** 2), 1e-20))


def train_one(model, name, work, steps, lr, seed, log):
    """Returns the mean seconds per step."""
    di = torch.from_numpy(load(f"{work}/training.f32"))
    target = torch.from_numpy(load(f"{work}/{name}.training.f32"))
    rf = wavenet.RECEPTIVE_FIELD
    span = SEGMENT + rf - 1
    gen = torch.Generator().manual_seed(seed)
    opt = torch.optim.Adam(model.parameters(), lr=lr)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=lr, total_steps=steps, pct_start=0.05,
                                                anneal_strategy="cos", final_div_factor=30.0)
    running = None
    t0 = time.time()
    for step in range(steps):
        starts = torch.randint(0, di.numel() - span, (BATCH,), generator=gen)
        x = torch.stack([di[s:s + span] for s in starts])
        y = torch.stack([target[s + rf - 1:s + span] for s in starts])
        pred = model(x)
        loss = torch.mean((pred - y) ** 2) / (torch.mean(y ** 2) + 1e-9)
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        opt.step()
        sched.step()
        running = loss.item() if running is None else 0.98 * running + 0.02 * loss.item()
        if step % 200 == 0 or step == steps - 1:
            print(f"{name} step {step} loss {running:.5f}", file=log, flush=True)
    return (time.time() - t0) / steps


def measure_loudness(ampforge, path):
    return float(subprocess.check_output([ampforge, "loudness", path]).decode().strip())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("out")
    ap.add_argument("--models", nargs="+", required=True)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--steps", type=int, default=1800)
    ap.add_argument("--first-steps", type=int, default=3000)
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--date", default="2026-12-31T12:00:00")
    ap.add_argument("--init", default="", help="a .nam file the first model starts from")
    ap.add_argument("--deadline", type=float, default=0.0,
                    help="unix time by which the chain must end; later models get fewer steps")
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    models_listed = {}
    for line in subprocess.check_output([args.ampforge, "list"]).decode().splitlines():
        f = line.split("\t")
        models_listed[f[0]] = {"gain": float(f[6]), "lead": int(f[7])}

    val_di = load(f"{args.work}/validation.f32")
    check_di = load(f"{args.work}/check.f32")
    ref_di = load(f"{args.work}/reference.f32")
    date = wavenet.fixed_date(args.date)
    model = wavenet.read_nam(args.init)[0] if args.init else None
    step_seconds = 0.35
    with open(f"{args.work}/train-{args.models[0]}.log", "a") as log:
        for i, name in enumerate(args.models):
            t0 = time.time()
            seed = zlib.crc32(name.encode())
            if model is None:
                torch.manual_seed(seed)
                model = wavenet.WaveNet()
                steps, lr = args.first_steps, 4e-3
            elif i == 0:
                steps, lr = args.first_steps, 2e-3
            else:
                steps, lr = args.steps, 2e-3
            if args.deadline > 0:
                left = len(args.models) - i
                budget = (args.deadline - time.time()) / left - 15.0
                steps = max(200, min(steps, int(budget / step_seconds)))
            step_seconds = train_one(model, name, args.work, steps, lr, seed, log)
            val = esr(load(f"{args.work}/{name}.validation.f32"), play(model, val_di), skip=4800)
            check_pred = play(model, check_di)
            check = esr(load(f"{args.work}/{name}.check.f32"), check_pred)
            ref_out = play(model, ref_di)
            ref_out.astype("<f4").tofile(f"{args.work}/{name}.reference-model.f32")
            check_pred.astype("<f4").tofile(f"{args.work}/{name}.check-model.f32")
            loudness = measure_loudness(args.ampforge, f"{args.work}/{name}.reference-model.f32")
            wavenet.write_nam(f"{args.out}/{name}.nam", model, models_listed[name]["gain"], loudness, date)
            report = {"model": name, "validation_esr": val, "check_esr": check, "loudness": loudness,
                      "steps": steps, "seconds": round(time.time() - t0, 1), "lead": models_listed[name]["lead"]}
            with open(f"{args.work}/{name}.report.json", "w") as f:
                json.dump(report, f)
            print(json.dumps(report), file=log, flush=True)


if __name__ == "__main__":
    main()
