#!/usr/bin/python3
"""The rig's response after the models, for one profile, variant and cabinet: the processor renders
-40 dBFS white noise with a one-tap identity model in place of every profile's (korvex_render
--model-file), and the H1 transfer is taken on the treble alias term's FFT bins, smoothed over 1/6
octave, in dB re 1 kHz. The boost's stage before the models plays into it too (linear at this level).
Usage: chain_response.py OUT.json [--profile 9] [--bank 0|1] [--boost 0|1] [--cab 1] [--build build/test]"""

import argparse
import json
import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "rigcheck"))
import rigcheck  # noqa: E402

NFFT = 8192  # train.py's TREBLE_SEGMENT
IDENTITY = {"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": 1, "bias": False},
            "weights": [1.0], "sample_rate": 48000}


def transfer_db(x, y, nfft=NFFT):
    f, _, h2 = rigcheck.h1_transfer(x, y, nfft)
    smooth = np.array([np.mean(h2[(f >= fc * 2 ** (-1 / 12)) & (f <= fc * 2 ** (1 / 12))]) if fc > 0 else h2[0]
                       for fc in f])
    db = 10 * np.log10(np.maximum(smooth, 1e-30))
    return f, db - np.interp(1000.0, f, db)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--profile", default="9")
    ap.add_argument("--bank", default="0")
    ap.add_argument("--boost", default="0")
    ap.add_argument("--cab", type=int, default=1)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    args = ap.parse_args()
    noise = rigcheck.transfer_noise()
    with tempfile.TemporaryDirectory() as work:
        rig = rigcheck.Rig(argparse.Namespace(build=args.build, forge_build="", work=work, jobs=1))
        model = os.path.join(work, "identity.nam")
        with open(model, "w") as f:
            json.dump(IDENTITY, f)
        settings = {"ampProfile": args.profile, "ampBank": args.bank, "ampBoost": args.boost,
                    **rigcheck.cab_settings(args.cab)}
        y = rig.run(rig.wav("noise.wav", noise), settings, ["--model-file", model])
    f, db = transfer_db(noise[rigcheck.FS:], y[rigcheck.FS:])
    with open(args.out, "w") as fh:
        json.dump({"profile": args.profile, "bank": args.bank, "boost": args.boost, "cab": args.cab,
                   "nfft": NFFT, "db": [round(float(v), 3) for v in db]}, fh)
    for hz in (100, 1000, 2000, 4000, 5000, 6000, 7000, 8000, 10000, 12000, 16000, 20000):
        print(f"{hz:6d} Hz {np.interp(hz, f, db):7.1f} dB")


if __name__ == "__main__":
    main()
