#!/usr/bin/python3
"""Gains of the reference amplifier's output voicing network, by variant.

The network is a fixed set of sections at the amplifier's internal rate (low shelf, peaks,
high shelf, as in ReferenceAmp.cpp); its gains are a least-squares fit, per variant, of
target - measured, where measured is the rig's 1/3-octave transfer with cabinet 1 (mean over
the profiles, from `rigcheck.py --only transfer --json FILE`) as it was before the network,
and target the balance of a miked amplifier at neutral tone (below).
Usage: voice.py voice-transfer.json  -> the gain table for ReferenceAmp.cpp
(voice-transfer.json: the transfer of the models shipped before the network, as measured.)
       voice.py RIG.json --taken-out tools/ampforge/ReferenceAmp.cpp
(RIG.json measured with models captured through the network: the gains in that source are taken out of
the transfer first, so the fit is the next network.)"""

import json
import sys

import numpy as np

FS = 192000.0
BANDS = [31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600,
         2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000]
# Cabinet 1 at neutral tone, dB re 1 kHz: full lows and mids, a presence rise at 2-4 kHz,
# then the steep fall of a speaker above 5 kHz.
TARGET = {80: 1, 100: 1, 125: 1, 160: 0.5, 200: 0, 250: -0.5, 315: -1, 400: -1, 500: -1, 630: -1, 800: -0.5,
          1000: 0, 1250: 0.8, 1600: 1.8, 2000: 2.8, 2500: 3.5, 3150: 3.8, 4000: 3.5, 5000: 1.0, 6300: -4,
          8000: -11, 10000: -20, 12500: -28, 16000: -36}
# Sections: (kind, Hz, Q); kind 0 low shelf, 1 peak, 2 high shelf.
SECTIONS = [(0, 150.0, 0.707), (1, 300.0, 1.0), (1, 600.0, 1.0), (1, 1200.0, 1.0), (1, 2200.0, 1.2),
            (1, 3500.0, 1.4), (1, 5000.0, 1.4), (1, 7000.0, 1.4), (1, 10000.0, 1.2), (2, 13000.0, 0.707)]
PREFIX = ["amp", "bamp", "ampb", "bampb"]
HIGH_PASS = 45.0  # a fixed second-order high-pass in front, so the low shelf lifts no rumble


def design(kind, f, q, db):
    a = 10 ** (db / 40)
    w = 2 * np.pi * f / FS
    al = np.sin(w) / (2 * q)
    c = np.cos(w)
    if kind == 1:
        b = [1 + al * a, -2 * c, 1 - al * a]
        d = [1 + al / a, -2 * c, 1 - al / a]
    else:
        s = 2 * np.sqrt(a) * al
        if kind == 0:
            b = [a * ((a + 1) - (a - 1) * c + s), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s)]
            d = [(a + 1) + (a - 1) * c + s, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - s]
        else:
            b = [a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s)]
            d = [(a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s]
    return np.array(b) / d[0], np.array(d) / d[0]


def high_pass(f, q):
    k = np.tan(np.pi * f / FS)
    a0 = 1 + k / q + k * k
    return np.array([1, -2, 1]) / a0, np.array([a0, 2 * (k * k - 1), 1 - k / q + k * k]) / a0


def response_db(gains, freqs):
    z = np.exp(-1j * 2 * np.pi * np.asarray(freqs) / FS)
    b, a = high_pass(HIGH_PASS, 0.7071)
    h = (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)
    for (kind, f, q), g in zip(SECTIONS, gains):
        b, a = design(kind, f, q, g)
        h *= (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)
    return 20 * np.log10(np.abs(h))


def fit(wanted):
    """wanted: dB re 1 kHz at TARGET's bands. Gauss-Newton on the section gains, level free."""
    freqs = sorted(TARGET)
    g = np.zeros(len(SECTIONS))
    y = np.array([wanted[f] for f in freqs])
    for _ in range(40):
        r0 = response_db(g, freqs + [1000.0])
        r = r0[:-1] - r0[-1]
        jac = np.zeros((len(freqs), len(g)))
        for i in range(len(g)):
            gg = g.copy()
            gg[i] += 0.01
            rr = response_db(gg, freqs + [1000.0])
            jac[:, i] = ((rr[:-1] - rr[-1]) - r) / 0.01
        lam = 0.02
        step = np.linalg.solve(jac.T @ jac + lam * np.eye(len(g)), jac.T @ (y - r) - lam * g)
        g = np.clip(g + step, -24, 24)
    r0 = response_db(g, freqs + [1000.0])
    return g, dict(zip(freqs, r0[:-1] - r0[-1]))


def network_gains(source):
    """The voicingGains rows of ReferenceAmp.cpp."""
    import re
    text = open(source).read()
    block = text[text.index("voicingGains[4]"):]
    block = block[block.index("{") + 1:block.index("};")]
    return [[float(x) for x in row.split(",") if x.strip()] for row in re.findall(r"\{([^{}]*)\}", block)]


def main():
    tr = json.load(open(sys.argv[1]))["transfer"]
    if len(sys.argv) > 3 and sys.argv[2] == "--taken-out":
        gains = network_gains(sys.argv[3])
        for v in range(4):
            net = response_db(gains[v], BANDS + [1000.0])
            net = net[:-1] - net[-1]
            for p in range(1, 10):
                key = f"{PREFIX[v]}{p}-cab1"
                tr[key] = list(np.asarray(tr[key]) - net)
    print("// fitted by voice.py: amp, bank, boost, bank + boost; sections as in voicingSections")
    for v in range(4):
        rows = [tr[f"{PREFIX[v]}{p}-cab1"] for p in range(1, 10)]
        mean = np.mean(rows, axis=0)
        measured = {b: m for b, m in zip(BANDS, mean)}
        wanted = {f: TARGET[f] - measured[f] for f in TARGET}
        g, got = fit(wanted)
        err = max(abs(got[f] - wanted[f]) for f in TARGET)
        print("    { " + ", ".join(f"{x:.2f}" for x in g) + " }," + f"  // worst miss {err:.1f} dB")
        print("    //   response re 1 kHz: " + " ".join(f"{f:g}:{d:+.1f}" for f, d in zip((20, 30, 40, 60, 80), response_db(g, [20, 30, 40, 60, 80]) - response_db(g, [1000.0])[0])), file=sys.stderr)
        for p, row in enumerate(rows, 1):
            after = {b: row[BANDS.index(b)] + got[b] for b in TARGET}
            print(f"    //   p{p}: " + " ".join(f"{b:g}:{after[b]:+.0f}" for b in (100, 250, 500, 2000, 3150, 4000, 5000, 8000, 10000)),
                  file=sys.stderr)


if __name__ == "__main__":
    main()
