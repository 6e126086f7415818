#!/usr/bin/python3
"""A fresh network for `train.py --init`: the usual weights, its layers' biases drawn from
U(-BIAS, BIAS) so that the kinks start spread about rest instead of all at it.
Usage: spread_init.py OUT.nam [--bias 0.3] [--seed 11]"""

import argparse
import datetime
import os
import sys

import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavenet  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--bias", type=float, default=0.3)
    ap.add_argument("--seed", type=int, default=11)
    args = ap.parse_args()
    torch.manual_seed(args.seed)
    model = wavenet.WaveNet()
    with torch.no_grad():
        for b in model.conv_b:
            b.uniform_(-args.bias, args.bias)
    wavenet.write_nam(args.out, model, 0.5, -20.0, datetime.datetime(2026, 12, 31, 12, 0, 0))


if __name__ == "__main__":
    main()
