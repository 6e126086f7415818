#!/usr/bin/python3
"""Output trims of model files, applied in place: the head's scale (and with it the bias) is
multiplied, so the model's output is scaled exactly; the recorded loudness moves with it.
--zero-dc moves the head bias so that the output for zero input is exactly zero.
Usage: retrim.py MODEL_DIR [--zero-dc] [--trims FILE.json]   (FILE: {"amp01": dB, ...})"""

import argparse
import json
import os
import sys

import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train  # noqa: E402
import wavenet  # noqa: E402


def rewrite(path, db=0.0, zero=False):
    model, doc = wavenet.read_nam(path)
    if zero:
        train.zero_dc(model)
    if db != 0.0:
        with torch.no_grad():
            model.head_scale *= 10 ** (db / 20)
    wavenet.write_nam_like(path, model, doc, db)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--zero-dc", action="store_true")
    ap.add_argument("--trims", default="")
    ap.add_argument("--only", nargs="*", default=None)
    args = ap.parse_args()
    trims = json.load(open(args.trims)) if args.trims else {}
    names = args.only if args.only else sorted(f[:-4] for f in os.listdir(args.dir) if f.endswith(".nam") and not f.startswith("CAB"))
    for n in names:
        rewrite(os.path.join(args.dir, n + ".nam"), float(trims.get(n, 0.0)), args.zero_dc)


if __name__ == "__main__":
    main()
