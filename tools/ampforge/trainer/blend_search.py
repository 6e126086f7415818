#!/usr/bin/python3
"""A blend of two files of one model with its own share for each part of the network (the input's
channel map, each layer, the head): coordinate descent over the shares (0, 1/4 ... 1) for the most sine
distortion cases within 1.5x of the amplifier's (110 Hz and 1 kHz at -30 and -12 dBFS), then the closest
THD curves (110 Hz and 1 kHz from -33 to -9 dBFS), at a validation ESR no higher than a bound. Where
blend.py moves every weight at once, this keeps one file's part where a case lives and the other's
elsewhere.
With --alias TARGETS the first goal is instead the rig's profile-9 alias figures (rigcheck's: -6 dBFS
tones, the processor with the blend in every profile, as korvex_render --model-file plays it) at or under
TARGETS (8 dB values: no cabinet at the four tones, then cabinet 1), then their summed shortfall, with the
four sine cases kept.
Usage: blend_search.py WORK MODEL A.nam B.nam OUT.nam --ampforge A [--db-a DB] [--db-b DB] [--esr-max E]
  [--rounds N] [--probe] [--alias T1 ... T8 --build BUILD --trim DB]
  (WORK: a stage's work folder with MODEL's validation capture; --trim: the installed trim less the
  captures', for the file the processor plays)"""

import argparse
import json
import os
import sys
import tempfile

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "rigcheck"))
import blend  # noqa: E402
import rigcheck  # noqa: E402
import train  # noqa: E402
import wavenet  # noqa: E402

FS = 48000
CASES = rigcheck.THD_CASES
CURVE = [(hz, db) for hz in (110.0, 1000.0) for db in np.arange(-33.0, -8.0, 3.0)]
SHARES = (0.0, 0.25, 0.5, 0.75, 1.0)
SINE_SECONDS = 0.5


def thd(y, cases):
    return np.array(rigcheck.thd_figures(y, cases, SINE_SECONDS))


class RigAlias:
    """rigcheck's alias section for one variant with a model file in every profile."""

    def __init__(self, build, variant, trim):
        self.work = tempfile.mkdtemp()
        self.rig = rigcheck.Rig(argparse.Namespace(build=build, forge_build="", work=self.work, jobs=2))
        self.variant, self.trim = variant, trim
        self.inp = self.rig.wav("tones.wav", rigcheck.alias_input())

    def figures(self, model):
        path = os.path.join(self.work, "m.nam")
        with torch.no_grad():
            model.head_scale *= 10 ** (self.trim / 20)
            wavenet.write_nam(path, model, 1.0, 0.0, wavenet.fixed_date("2000-01-01T00:00:00"))
            model.head_scale /= 10 ** (self.trim / 20)
        out = []
        for cab in (0, 1):
            out += rigcheck.alias_figures(self.rig.run(self.inp, {
                "ampProfile": "9", **rigcheck.variant_settings(self.variant), **rigcheck.cab_settings(cab)},
                ["--model-file", path]))
        return np.array(out)


def groups(model):
    """The parameters in parts: the input's channel map, each layer, the head."""
    layers = [[model.conv_w[i], model.conv_b[i], model.mixin[i], model.l1x1_w[i], model.l1x1_b[i]]
              for i in range(len(wavenet.KERNELS))]
    return [[model.rechannel]] + layers + [[model.head_w, model.head_b]]


class Cases:
    """A model's sine distortion cases and THD curves against the amplifier's, and its validation ESR."""

    def __init__(self, work, name, ampforge):
        self.val_in = train.load(f"{work}/validation.f32")
        self.val_target = train.load(f"{work}/{name}.validation.f32")
        self.case_x = rigcheck.thd_input(CASES, SINE_SECONDS).astype(np.float32)
        self.curve_x = rigcheck.thd_input(CURVE, SINE_SECONDS).astype(np.float32)
        rig = rigcheck.Rig(argparse.Namespace(build="", forge_build="", work=tempfile.mkdtemp(), jobs=1))
        rig.ampforge = ampforge
        self.case_ref = thd(rig.play_reference(name, self.case_x), CASES)
        self.curve_ref = thd(rig.play_reference(name, self.curve_x), CURVE)

    def figures(self, model):
        """(cases within 1.5x, the curves' mean squared log ratio, the cases' THD %)."""
        case = thd(train.play(model, self.case_x), CASES)
        curve = thd(train.play(model, self.curve_x), CURVE)
        within = rigcheck.thd_within(case, self.case_ref)
        floor = 0.01
        miss = float(np.mean(np.log((curve + floor) / (self.curve_ref + floor)) ** 2))
        return within, miss, case

    def esr(self, model):
        return train.esr(self.val_target, train.play(model, self.val_in), skip=4800)


class Search:
    def __init__(self, work, name, a, b, ampforge):
        blend.match_head(a, b)
        self.model = wavenet.WaveNet()
        self.model.import_weights(a.export_weights())
        self.ga, self.gb, self.gm = groups(a), groups(b), groups(self.model)
        self.cases = Cases(work, name, ampforge)

    def set(self, shares):
        with torch.no_grad():
            for s, pa, pb, pm in zip(shares, self.ga, self.gb, self.gm):
                for x, y, z in zip(pa, pb, pm):
                    z.copy_((1 - s) * x + s * y)
        train.zero_dc(self.model)

    def figures(self, shares):
        self.set(shares)
        return self.cases.figures(self.model)

    def alias(self, shares, rig, targets):
        """(figures at or under their targets, minus the summed shortfall, the figures) with the four
        sine cases within, else None."""
        within, _, _ = self.figures(shares)
        if within < 4:
            return None
        f = rig.figures(self.model)
        return int(np.sum(f <= targets)), -float(np.sum(np.maximum(f - targets, 0))), f

    def esr(self, shares):
        self.set(shares)
        return self.cases.esr(self.model)


def descend(s, n, score, describe, esr_max, rounds):
    """Coordinate descent from A over each part's share: a move is kept when score (a key to raise and
    the figures, or None for a blend not to take) rises at a validation ESR within esr_max."""
    best = [0.0] * n
    key, figs = score(best)
    be = s.esr(best)
    print(f"A: {describe(figs)}, ESR {be:.5f}", flush=True)
    for r in range(rounds):
        moved = False
        for g in range(n):
            for share in SHARES:
                if share == best[g]:
                    continue
                trial = list(best)
                trial[g] = share
                t = score(trial)
                if t is None or t[0] <= key:
                    continue
                e = s.esr(trial)
                if e > esr_max:
                    continue
                best, (key, figs), be, moved = trial, t, e, True
                print(f"round {r + 1}, part {g}: {share:g} -> {describe(figs)}, ESR {be:.5f}", flush=True)
        if not moved:
            break
    return best, figs, be


def thd_search(s, n, args, doc):
    def score(shares):
        w, m, c = s.figures(shares)
        return (w, -m), (w, m, c)

    def describe(f):
        return f"{f[0]} of 4, curve {f[1]:.3f}, THD " + " ".join(f"{v:.2f}" for v in f[2])

    best, (w, m, _), be = descend(s, n, score, describe, args.esr_max, args.rounds)
    write(s, best, args, doc, {"shares": best, "within": w, "curve": m, "esr": be})


def alias_search(s, n, args, doc):
    variant = next(v for v, p in enumerate(rigcheck.PREFIX) if args.model.startswith(p) and
                   args.model[len(p):].isdigit())
    rig = RigAlias(os.path.abspath(args.build), variant, args.trim)
    targets = np.array(args.alias)

    def score(shares):
        t = s.alias(shares, rig, targets)
        return None if t is None else (t[:2], t)

    def describe(t):
        return f"{t[0]} of 8, shortfall {-t[1]:.2f}, figures " + " ".join(f"{v:.1f}" for v in t[2])

    best, t, be = descend(s, n, score, describe, args.esr_max, args.rounds)
    write(s, best, args, doc, {"shares": best, "alias": [float(v) for v in t[2]], "esr": be})


def write(s, best, args, doc, figures):
    s.set(best)
    wavenet.write_nam_like(args.out, s.model, doc, args.db_a)
    with open(args.out + ".json", "w") as f:
        json.dump(figures, f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("model")
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("out")
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--db-a", type=float, default=0.0)
    ap.add_argument("--db-b", type=float, default=0.0)
    ap.add_argument("--esr-max", type=float, default=0.01)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--probe", action="store_true", help="only each part alone at B's share, and all but it")
    ap.add_argument("--alias", type=float, nargs=8, default=None)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "..", "build", "test"))
    ap.add_argument("--trim", type=float, default=0.0)
    args = ap.parse_args()
    torch.set_num_threads(int(os.environ.get("OMP_NUM_THREADS", "2")))
    a, doc = blend.read(args.a, args.db_a)
    b, _ = blend.read(args.b, args.db_b)
    s = Search(args.work, args.model, a, b, args.ampforge)
    n = len(s.ga)
    w, m, c = s.figures([0.0] * n)
    print(f"A: {w} of 4, curve {m:.3f}, THD " + " ".join(f"{v:.2f}" for v in c)
          + " against " + " ".join(f"{v:.2f}" for v in s.cases.case_ref), flush=True)
    if args.alias:
        return alias_search(s, n, args, doc)
    if args.probe:
        for g in range(n):
            for label, shares in (("alone", [1.0 if i == g else 0.0 for i in range(n)]),
                                  ("all but", [0.0 if i == g else 1.0 for i in range(n)])):
                w, m, c = s.figures(shares)
                print(f"part {g} {label}: {w} of 4, curve {m:.3f}, ESR {s.esr(shares):.5f}, THD "
                      + " ".join(f"{v:.2f}" for v in c), flush=True)
        return
    thd_search(s, n, args, doc)


if __name__ == "__main__":
    main()
