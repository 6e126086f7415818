#!/usr/bin/python3
"""A file that plays a quiet sine cleaner than the amplifier (a piecewise-linear network is exactly
linear until a sine reaches one of its units' kinks, where the amplifier's smooth curve distorts a
little at every level) gets one unit's kink moved into that sine's swing: the unit whose rest sits
nearest its kink for the sine, its bias shifted so that the rest lies at a fraction of the sine's
excursion from the kink. Each of the nearest units at each fraction is measured on the four sine
distortion cases (110 Hz and 1 kHz at -30 and -12 dBFS) and the THD curves, as blend_search.py does;
the file kept is the one with the most cases within 1.5x of the amplifier's, then the lowest validation
ESR (under a bound; to 1e-5, then the closest curves), its curves no further from the amplifier's than
the start's.
With --away the kinks a sine that plays too dirty crosses are moved out of its swing instead (rest at
1.02-1.5 of the excursion), and with --rounds N the nudges follow one another.

Usage: kink_nudge.py WORK MODEL IN.nam OUT.nam --ampforge A [--db DB] [--esr-max E] [--hz HZ --dbfs DB]
  [--units N] [--away [--case-key]] [--rounds N]
  (WORK: a stage's work folder with MODEL's validation capture; --db: IN's trim to the captures', OUT
  plays at the captures'; --hz/--dbfs: the sine that plays too clean, or too dirty)"""

import argparse
import os
import sys

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "rigcheck"))
import blend  # noqa: E402
import blend_search  # noqa: E402
import rigcheck  # noqa: E402
import train  # noqa: E402
import wavenet  # noqa: E402

FRACTIONS = (0.98, 0.95, 0.9, 0.85, 0.8, 0.7, 0.6, 0.5)
AWAY = (1.02, 1.1, 1.25, 1.5)


def margins(model, hz, db):
    """(|rest| / excursion, rest, excursion, layer, channel) of every unit for a steady sine, nearest
    first: rest is the unit's pre-activation at zero input, the excursion the sine's largest from it."""
    n = 4096
    x = torch.as_tensor(rigcheck.sine(hz, db, (n + wavenet.RECEPTIVE_FIELD) / 48000.0), dtype=torch.float32)
    zs = []
    with torch.no_grad():
        model(torch.stack([x, torch.zeros_like(x)]), preacts=zs)
    out = []
    for i, z in enumerate(zs):
        rest = z[1, :, -1]
        swing = torch.amax(torch.abs(z[0, :, -n:] - rest[:, None]), dim=1)
        for c in range(z.shape[1]):
            out.append((float(abs(rest[c]) / (swing[c] + 1e-12)), float(rest[c]), float(swing[c]), i, c))
    return sorted(out)


def shift(model, start, layer, channel, by):
    """model at the weights start with one unit's bias moved by by, its output at rest zero again."""
    model.import_weights(start)
    with torch.no_grad():
        model.conv_b[layer][channel] += by
    train.zero_dc(model)


def to_fraction(rest, swing, f):
    """The bias shift that puts a unit's rest at f of the sine's excursion from its kink, on its side."""
    return -(np.sign(rest) or 1.0) * (abs(rest) - f * swing)


class Nudge(blend_search.Cases):
    def __init__(self, work, name, model, ampforge):
        super().__init__(work, name, ampforge)
        self.model = model
        self.start = model.export_weights()

    def shift(self, layer, channel, by):
        shift(self.model, self.start, layer, channel, by)

    def restore(self):
        """The model back at the start weights."""
        self.shift(0, 0, 0.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("work")
    ap.add_argument("model")
    ap.add_argument("inp")
    ap.add_argument("out")
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--db", type=float, default=0.0)
    ap.add_argument("--esr-max", type=float, default=0.01)
    ap.add_argument("--hz", type=float, default=110.0)
    ap.add_argument("--dbfs", type=float, default=-30.0)
    ap.add_argument("--units", type=int, default=12)
    ap.add_argument("--away", action="store_true",
                    help="move kinks the sine crosses out of its swing instead, for a sine that plays too dirty")
    ap.add_argument("--case-key", action="store_true",
                    help="with --away, rank nudges by the sine's own case (one of the four), the curves no further off")
    ap.add_argument("--rounds", type=int, default=1, help="nudges one after another, each on the last")
    args = ap.parse_args()
    model, doc = blend.read(args.inp, args.db)
    s = Nudge(args.work, args.model, model, args.ampforge)
    print("amplifier:", " ".join(f"{v:.2f}" for v in s.case_ref))
    within, miss, case = s.figures(model)
    e = s.esr(model)
    print(f"start: {within} cases, curve {miss:.4f}, ESR {e:.5f},", " ".join(f"{v:.2f}" for v in case))
    for r in range(args.rounds):
        move = nudge_round(s, args, e)
        if move is None:
            break
        (layer, channel, by), within, miss, e = move
        print(f"round {r + 1} kept: layer {layer + 1} unit {channel} by {by:+.5f}: {within} cases, curve {miss:.4f},"
              f" ESR {e:.5f}", flush=True)
        s.shift(layer, channel, by)
        s.start = model.export_weights()
    s.restore()
    wavenet.write_nam_like(args.out, model, doc, args.db)


def nudge_round(s, args, esr0):
    """The best single nudge from s.start (whose ESR is esr0): (move, cases, curve, ESR) or None. Into a
    swing the key is the cases, then the lowest ESR (to 1e-5, then the closest curves) with the curves no
    further off; out of one, the cases, then the curves (or with --case-key the sine's own case, the
    curves no further off)."""
    model = s.model
    s.restore()
    within0, miss0, case0 = s.figures(model)
    units = margins(model, args.hz, args.dbfs)
    if args.away:
        units, fractions = sorted([u for u in units if u[0] < 1.0], reverse=True)[:args.units], AWAY
    else:
        units, fractions = [u for u in units if u[0] > 1.0][:args.units], FRACTIONS
    k = blend_search.CASES.index((args.hz, args.dbfs)) if args.away and args.case_key else None

    def key(within, miss, case, e):
        if not args.away:
            return within, -round(e, 5), -miss
        return within, -(abs(np.log(case[k] / s.case_ref[k])) if k is not None else miss)

    best, best_key = None, key(within0, miss0, case0, esr0)
    for m, rest, swing, layer, channel in units:
        for f in fractions:
            by = to_fraction(rest, swing, f)
            s.shift(layer, channel, by)
            within, miss, case = s.figures(model)
            note = ""
            if within >= best_key[0] and (miss < miss0 if args.away and k is None else miss <= miss0):
                e = s.esr(model)
                note = f" ESR {e:.5f}"
                if e <= args.esr_max and key(within, miss, case, e) > best_key:
                    best, best_key = ((layer, channel, by), within, miss, e), key(within, miss, case, e)
                    note += " *"
            print(f"layer {layer + 1} unit {channel} (margin {m:.2f}) at {f:.2f}: {within} cases, curve {miss:.4f},",
                  " ".join(f"{v:.2f}" for v in case) + note, flush=True)
    return best


if __name__ == "__main__":
    main()
