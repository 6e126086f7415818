#!/usr/bin/python3
"""Writes STAGE/work/<model>.reference-model.f32 and .check-model.f32 again for every STAGE/out/<model>.nam
(the trainer's own outputs, which the state archive leaves out; install.sh and the table read them).
Usage: replay.py STAGE_DIR   (STAGE/work holds the corpus's reference.f32 and check.f32)"""

import os
import sys

import numpy as np
import torch

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "ampforge", "trainer"))
import train  # noqa: E402
import wavenet  # noqa: E402

torch.set_num_threads(1)
stage = sys.argv[1]
for part in ("reference", "check"):
    di = train.load(f"{stage}/work/{part}.f32")
    for f in sorted(os.listdir(f"{stage}/out")):
        if f.endswith(".nam"):
            model = wavenet.read_nam(f"{stage}/out/{f}")[0]
            train.play(model, di).astype("<f4").tofile(f"{stage}/work/{f[:-4]}.{part}-model.f32")
