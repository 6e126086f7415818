#!/usr/bin/python3
"""Checks that a training stopped at a checkpoint and continued ends with exactly the weights of an
uninterrupted one (guitar loss, alias terms, steady sines only), that a checkpoint of other steps is
refused, that the treble alias term sees a clipper's aliases and not a clean or rescaled output, that the
quiet term sees the kinks a quiet sine crosses, that a blend's ends play as its two files and its output
at rest is zero, that a nudged kink lands where it was put, and the two-pass scheduler's order.
Usage: check_resume.py   (a few seconds, a temporary folder)"""

import os
import sys
import tempfile

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blend  # noqa: E402
import kink_nudge  # noqa: E402
import train  # noqa: E402
import twopass  # noqa: E402
import wavenet  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))


def fixture(work):
    """A DI, a soft-clipped, delayed target and one steady sine, long enough for a segment."""
    n = train.SEGMENT + wavenet.RECEPTIVE_FIELD + 4000
    rng = np.random.default_rng(1)
    di = (0.3 * rng.standard_normal(n)).astype("<f4")
    t = np.arange(n) / 48000.0
    tone = (0.25 * np.sin(2 * np.pi * 440.0 * t)).astype("<f4")
    di.tofile(f"{work}/training.f32")
    np.tanh(3 * np.roll(di, 2)).astype("<f4").tofile(f"{work}/m.training.f32")
    tone.tofile(f"{work}/tones.f32")
    np.tanh(3 * np.roll(tone, 2)).astype("<f4").tofile(f"{work}/m.tones.f32")
    with open(f"{work}/tones.txt", "w") as f:
        f.write(f"{wavenet.RECEPTIVE_FIELD} {n - wavenet.RECEPTIVE_FIELD} 440\n")


def fresh():
    torch.manual_seed(7)
    return wavenet.WaveNet()


def run(work, steps, terms, checkpoint="", stop=None, model=None):
    alias, treble, tone, max_hz, thd, balance, quiet = terms
    model = model or fresh()
    with open(os.devnull, "w") as log:
        train.train_one(model, "m", work, steps, 2e-3, 5, log, tone, alias, checkpoint, 0.0, stop, treble, max_hz,
                        thd, balance, quiet_weight=quiet)
    return model.export_weights()


def check_treble_term():
    """A clean output has no aliases whatever its level (the Hann window's leakage past 4 bins stays
    under -40 dB); a clipper at 48 kHz has, the same at any level."""
    rf = wavenet.RECEPTIVE_FIELD
    ok = True
    for name, f, low, high in [
        ("clean", lambda x: 0.5 * x[:, rf - 1:], 0.0, 1e-4),
        ("clipped", lambda x: torch.clamp(20 * x, -0.05, 0.05)[:, rf - 1:], 0.01, 1.0),
    ]:
        a = float(train.treble_alias(f, torch.Generator().manual_seed(3)))
        b = float(train.treble_alias(lambda x: 10 * f(x), torch.Generator().manual_seed(3)))
        good = low <= a <= high and abs(a - b) <= 1e-6 + 1e-4 * a
        print(f"treble alias term, {name}: {a:.3g} (x10: {b:.3g})" + ("" if good else " FAILED"))
        ok &= good
    return ok


def check_blend():
    """At 0 and 1 a blend plays as its files (B's head at A's scale changes nothing), in between as
    neither, and always with a zero output at rest."""
    rf = wavenet.RECEPTIVE_FIELD
    x = 0.1 * torch.randn(1, rf + 512, generator=torch.Generator().manual_seed(5))

    def pair():
        torch.manual_seed(7)
        a = wavenet.WaveNet()
        torch.manual_seed(8)
        b = wavenet.WaveNet(head_scale=0.05)
        for m in (a, b):
            with torch.no_grad():
                for p in m.parameters():
                    p.add_(0.05 * torch.randn(p.shape, dtype=p.dtype))
            train.zero_dc(m)
        return a, b

    def play(m):
        with torch.no_grad():
            return m(x)[0]

    ok = True
    for t, end in [(0.0, 0), (1.0, 1), (0.5, None)]:
        a, b = pair()
        want = [play(a), play(b)]
        got = play(blend.blend(a, b, t))
        rest = float(a(torch.zeros(1, rf + 64))[0, -1].detach())
        gap = [float(torch.max(torch.abs(got - w)) / torch.max(torch.abs(w))) for w in want]
        good = abs(rest) < 1e-6 and (gap[end] < 1e-5 if end is not None else min(gap) > 1e-3)
        print(f"blend at {t}: off A {gap[0]:.2g}, off B {gap[1]:.2g}, at rest {rest:.2g}" + ("" if good else " FAILED"))
        ok &= good
    return ok


def check_nudge():
    """A shipped model's unit nearest to a quiet sine's swing, nudged to 0.9 of the excursion, has its
    rest there exactly (nothing before it moves), the sine now crosses it, and the output at rest is zero."""
    model, _ = wavenet.read_nam(os.path.join(ROOT, "resources", "assets", "main", "legacy", "amp01.nam"))
    start = model.export_weights()
    m, rest, swing, layer, channel = next(u for u in kink_nudge.margins(model, 110.0, -30.0) if u[0] > 1.0)
    kink_nudge.shift(model, start, layer, channel, kink_nudge.to_fraction(rest, swing, 0.9))
    after = next(u for u in kink_nudge.margins(model, 110.0, -30.0) if u[3:] == (layer, channel))
    at_rest = float(model(torch.zeros(1, wavenet.RECEPTIVE_FIELD + 64))[0, -1].detach())
    good = abs(after[0] - 0.9) < 1e-4 and abs(after[2] - swing) < 1e-6 * swing and abs(at_rest) < 1e-6
    print(f"nudge: layer {layer + 1} unit {channel} from {m:.3f} to {after[0]:.4f} of the excursion, at rest "
          f"{at_rest:.2g}" + ("" if good else " FAILED"))
    return good


def check_quiet_term():
    """Every kink at rest (the fresh network's zero biases) is crossed by any sine; kinks far from rest
    are crossed by none, and a loud sine crosses more than a quiet one."""
    far = fresh()
    with torch.no_grad():
        for b in far.conv_b:
            b.fill_(50.0)
    gen = lambda: torch.Generator().manual_seed(4)  # noqa: E731
    ok = True
    for name, got, low, high in [
        ("kinks at rest", float(train.quiet_margin(fresh(), gen(), -30.0)), 0.95, 1.0),
        ("kinks far from rest", float(train.quiet_margin(far, gen(), -30.0)), 0.0, 0.0),
    ]:
        good = low <= got <= high
        print(f"quiet term, {name}: {got:.3g}" + ("" if good else " FAILED"))
        ok &= good
    model, _ = wavenet.read_nam(os.path.join(ROOT, "resources", "assets", "main", "legacy", "amp01.nam"))
    quiet, loud = (float(train.quiet_margin(model, gen(), db)) for db in (-40.0, -12.0))
    good = 0.0 < quiet < loud
    print(f"quiet term, a shipped model at -40 / -12 dBFS: {quiet:.3g} / {loud:.3g}" + ("" if good else " FAILED"))
    return ok and good


def check_spectral_terms():
    """thd_mismatch is the squared log of the harmonics' energy ratio whatever their phase, and
    treble_balance the squared log of the treble energy ratio."""
    n = train.THD_SEGMENT
    t = np.arange(n) / 48000.0
    win = torch.hann_window(n, periodic=True, dtype=torch.float64)

    def spectrum(level, h2, phase=0.0):
        x = level * (np.sin(2 * np.pi * 110.0 * t) + h2 * np.sin(2 * np.pi * 220.0 * t + phase))
        return torch.fft.rfft(torch.from_numpy(x) * win)

    rng = np.random.default_rng(2)
    y = torch.from_numpy(rng.standard_normal((2, 16384)))
    ok = True
    for name, got, want in [
        ("THD, same sine", train.thd_mismatch(spectrum(0.1, 0.01), spectrum(0.1, 0.01), 110.0, n), 0.0),
        ("THD, 4x the harmonic", train.thd_mismatch(spectrum(0.1, 0.04), spectrum(0.1, 0.01), 110.0, n),
         np.log(4.0) ** 2),
        ("THD, other phase and level", train.thd_mismatch(spectrum(0.5, 0.005, 1.0), spectrum(0.1, 0.01), 110.0, n),
         np.log(2.5 ** 2) ** 2 / 4),
        ("THD, both clean", train.thd_mismatch(spectrum(0.1, 0.0), spectrum(0.1, 0.0), 110.0, n), 0.0),
        ("balance, same", train.treble_balance(y, y), 0.0),
        ("balance, 6 dB up", train.treble_balance(2 * y, y), np.log(4.0) ** 2),
    ]:
        good = abs(float(got) - want) <= 1e-3 * max(1.0, want)
        print(f"{name}: {float(got):.4g} (expected {want:.4g})" + ("" if good else " FAILED"))
        ok &= good
    return ok


def main():
    torch.set_num_threads(1)
    ok = True
    with tempfile.TemporaryDirectory() as work:
        fixture(work)
        for alias in [(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0), (5.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0),
                      (5.0, 0.2, 0.1, 2000.0, 0.0, 0.0, 0.0), (5.0, 0.2, 0.1, 2000.0, 0.03, 0.05, 0.1)]:
            whole = run(work, 6, alias)
            ckpt = f"{work}/m.ckpt"
            try:
                run(work, 6, alias, ckpt, stop=lambda step: step == 2)
                print("FAILED: no stop")
                ok = False
            except train.Stopped:
                pass
            stopped_at = train.read_checkpoint(ckpt)["step"]
            other = wavenet.WaveNet()  # other weights: the checkpoint must replace them
            continued = run(work, 6, alias, ckpt, model=other)
            same = np.array_equal(whole, continued)
            moved = not np.array_equal(whole, fresh().export_weights())
            print(f"alias, treble alias, tone weight, tone max Hz, THD, balance, quiet {alias}: stopped at step {stopped_at}, continued weights "
                  f"{'identical' if same else 'DIFFERENT'} to an uninterrupted run")
            ok &= same and moved and stopped_at == 2
            try:
                run(work, 7, alias, ckpt)
                print("FAILED: a checkpoint of 6 steps was continued as one of 7")
                ok = False
            except RuntimeError:
                print("a checkpoint of other steps is refused")
            os.remove(ckpt)

    ok &= check_treble_term()
    ok &= check_spectral_terms()
    ok &= check_quiet_term()
    ok &= check_blend()
    ok &= check_nudge()

    chains = [["a1", "a2", "a3"], ["b1", "b2"], ["c1"]]
    cases = [
        # done, busy, free -> expected jobs
        (set(), set(), 6, [(1, "a1", None), (1, "b1", None), (1, "c1", None)]),
        (set(), {(1, "a1")}, 1, [(1, "b1", None)]),
        ({(1, "a1"), (1, "c1")}, {(1, "b1")}, 3, [(1, "a2", "a1"), (2, "a1", None), (2, "c1", None)]),
        ({(1, "a1"), (1, "a2"), (1, "b1"), (1, "b2"), (1, "c1")}, set(), 6,
         [(1, "a3", "a2"), (2, "a2", None), (2, "b2", None), (2, "a1", None), (2, "b1", None), (2, "c1", None)]),
        ({(1, "a1"), (1, "a2"), (1, "b1"), (2, "a1")}, set(), 2, [(1, "a3", "a2"), (1, "b2", "b1")]),
        ({(1, m) for c in chains for m in c}, {(2, "a1")}, 6, [(2, "a3", None), (2, "a2", None),
                                                             (2, "b2", None), (2, "b1", None), (2, "c1", None)]),
        (set(), set(), 0, []),
    ]
    for done, busy, free, want in cases:
        got = twopass.plan(chains, done, busy, set(), free)
        if got != want:
            print(f"FAILED: plan({sorted(done)}, {sorted(busy)}, {free}) = {got}, expected {want}")
            ok = False
    if twopass.plan(chains, set(), set(), {(1, "a1")}, 6) != [(1, "b1", None), (1, "c1", None)]:
        print("FAILED: a failed model was planned again")
        ok = False
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
