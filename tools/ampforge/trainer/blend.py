#!/usr/bin/python3
"""A model file between two files of one model: every weight at (1 - t) A + t B, the heads first brought
to A's scale so that the output blends as the weights do; the output for zero input set to zero. Two
files trained from one start on different losses often keep a low ESR all the way between, where the
sines' distortion moves with t.
Usage: blend.py A.nam B.nam T OUT.nam [--db-a DB] [--db-b DB]   (DB: a trim on that file first)"""

import argparse
import os
import sys

import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train  # noqa: E402
import wavenet  # noqa: E402


def read(path, db):
    model, doc = wavenet.read_nam(path)
    with torch.no_grad():
        model.head_scale *= 10 ** (db / 20)
    return model, doc


def match_head(a, b):
    """b's head brought to a's head scale, its output unchanged, so that b's weights blend with a's."""
    with torch.no_grad():
        k = b.head_scale / a.head_scale
        b.head_w *= k
        b.head_b *= k
        b.head_scale.copy_(a.head_scale)


def blend(a, b, t):
    """a with its weights moved to (1 - t) a + t b; b's head rescaled to a's head scale first."""
    match_head(a, b)
    with torch.no_grad():
        for pa, pb in zip(a.ordered(), b.ordered()):
            pa.copy_((1 - t) * pa + t * pb)
    train.zero_dc(a)
    return a


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("t", type=float)
    ap.add_argument("out")
    ap.add_argument("--db-a", type=float, default=0.0)
    ap.add_argument("--db-b", type=float, default=0.0)
    args = ap.parse_args()
    a, doc = read(args.a, args.db_a)
    b, _ = read(args.b, args.db_b)
    wavenet.write_nam_like(args.out, blend(a, b, args.t), doc, args.db_a)


if __name__ == "__main__":
    main()
