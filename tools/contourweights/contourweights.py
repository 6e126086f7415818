#!/usr/bin/env python3
"""Writes the contour EQ's loudness make-up weights (two sets of 96 points, 30 Hz .. 16 kHz).

The given rows are kept exactly. Between them log(weight) follows a monotone cubic (Fritsch-Carlson)
over the point index, so no set overshoots its given maximum. The points between the given rows are
then scaled, with a factor that grows from 1 at each given row to its full value at the middle of the
span (sin^2), until the set sums to 96. Spans that would then rise above the set's given maximum are
held out of the scaling.

    python3 tools/contourweights/contourweights.py          # rewrites dsp/effects/ContourWeights.h
    python3 tools/contourweights/contourweights.py --check  # fails if the committed file differs
"""
import math
import pathlib
import sys

POINTS = 96
ROWS = [0, 10, 20, 23, 40, 60, 70, 80, 95]
GIVEN = [
    [0.012, 0.1926, 2.2902, 2.0401, 0.546, 1.7026, 2.0662, 0.8598, 0.0338],  # without a cabinet
    [0.0001, 0.028, 2.8314, 3.3574, 0.8057, 1.2622, 1.8478, 0.1027, 0.044],  # with a cabinet
]
OUT = pathlib.Path(__file__).resolve().parents[2] / "dsp" / "effects" / "ContourWeights.h"


def pchip(xs, ys, x):
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    delta = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    d = [0.0] * n
    for i in range(1, n - 1):
        if delta[i - 1] * delta[i] > 0:
            w1, w2 = 2 * h[i] + h[i - 1], h[i] + 2 * h[i - 1]
            d[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])
    for end, (k, j) in ((0, (0, 1)), (n - 1, (n - 2, n - 3))):
        hk, hj = h[k], h[j] if j < len(h) else h[k]
        dk, dj = delta[k], delta[j]
        v = ((2 * hk + hj) * dk - hk * dj) / (hk + hj)
        if v * dk <= 0:
            v = 0.0
        elif dk * dj < 0 and abs(v) > 3 * abs(dk):
            v = 3 * dk
        d[end] = v
    for i in range(n - 1):
        if xs[i] <= x <= xs[i + 1]:
            t = (x - xs[i]) / h[i]
            h00, h10 = 2 * t**3 - 3 * t**2 + 1, t**3 - 2 * t**2 + t
            h01, h11 = -2 * t**3 + 3 * t**2, t**3 - t**2
            return h00 * ys[i] + h10 * h[i] * d[i] + h01 * ys[i + 1] + h11 * h[i] * d[i + 1]
    raise ValueError(x)


def make_set(given):
    logs = [math.log(g) for g in given]
    base = [math.exp(pchip(ROWS, logs, i)) for i in range(POINTS)]
    for r, g in zip(ROWS, given):
        base[r] = g
    peak = max(given)
    bump = [0.0] * POINTS
    for a, b in zip(ROWS, ROWS[1:]):
        for i in range(a + 1, b):
            bump[i] = math.sin(math.pi * (i - a) / (b - a)) ** 2
    held = set()
    while True:
        lo, hi = 0.0, 1.0
        total = lambda s: sum(w * (1 + s * bump[i] * (i not in held)) for i, w in enumerate(base))
        while total(hi) < POINTS:
            hi *= 2
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            lo, hi = (mid, hi) if total(mid) < POINTS else (lo, mid)
        s = 0.5 * (lo + hi)
        weights = [w * (1 + s * bump[i] * (i not in held)) for i, w in enumerate(base)]
        over = [i for i, w in enumerate(weights) if w > peak and i not in ROWS]
        if not over:
            return weights
        for i in over:
            a = max(r for r in ROWS if r < i)
            b = min(r for r in ROWS if r > i)
            held.update(range(a + 1, b))


def check(weights, given):
    assert abs(sum(weights) - POINTS) < 1e-3, sum(weights)
    for r, g in zip(ROWS, given):
        assert weights[r] == g
    assert max(weights) == max(given)
    assert all(w > 0 for w in weights)


def render():
    sets = [make_set(g) for g in GIVEN]
    for s, g in zip(sets, GIVEN):
        check([float(f"{w:.7g}") for w in s], g)
    lines = [
        "#pragma once",
        "",
        "// Written by tools/contourweights/contourweights.py; do not edit.",
        "// Loudness weights of the contour EQ's make-up at 30 * 533.333^(i/95) Hz, i = 0..95:",
        "// set 0 without a cabinet in the chain, set 1 with one. Each set sums to 96.",
        "inline constexpr float contourMakeUpWeights[2][96] {",
    ]
    for s in sets:
        lines.append("    {")
        for k in range(0, POINTS, 8):
            lines.append("        " + " ".join(f"{float(f'{w:.7g}')!r}f," for w in s[k:k + 8]))
        lines.append("    },")
    lines.append("};")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    text = render()
    if "--check" in sys.argv:
        if OUT.read_text() != text:
            sys.exit(f"{OUT} differs from what the tool writes")
    else:
        OUT.write_text(text)
