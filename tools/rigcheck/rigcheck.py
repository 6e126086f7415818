#!/usr/bin/python3
"""Measures the rig as a player meets it and prints the figures table (markdown).

Usage: rigcheck.py [--build build/test] [--forge-build build/forge-tools] [--work build/rigcheck]
                   [--jobs 6] [--only transfer,loudness,thd,dc,alias,esr] [--json out.json]

Through the processor (korvex_render, 48 kHz, default settings unless stated):
  transfer  1/3-octave transfer re the 1 kHz band from -40 dBFS white noise (H1 estimate,
            cross-spectrum over input spectrum), every variant and profile, cabinet 1 and none
  loudness  K-weighted loudness (ampforge's measure) of the reference clip, every model and the
            half-way blends, cabinets 1-3 (default microphones) and none; peaks and the share of
            samples over 0 dBFS without the cabinet
  dc        the processor's output mean at silence without the cabinet
  alias     non-harmonic energy re the fundamental of -6 dBFS tones at profile 9, every variant,
            cabinet 1 and none
The models on their own (the trainer's forward pass, which matches the engine):
  thd       THD (harmonics 2-10 against the fundamental) of 110 Hz and 1 kHz sines at -30 and
            -12 dBFS peak, each model against the reference amplifier
  dc        each model's output at zero input
  esr       guitar-material ESR on the validation part"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave
from concurrent.futures import ThreadPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "ampforge", "trainer"))

FS = 48000
PREFIX = ["amp", "bamp", "ampb", "bampb"]
BANDS = [31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600,
         2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000]
ALIAS_TONES = [997.0, 4999.0, 7001.0, 9973.0]
MODELS = [f"{p}0{k}" for p in PREFIX for k in range(1, 10)]
MODEL_DIR = os.path.join(ROOT, "resources", "assets", "main", "legacy")


def variant_settings(v):
    return {"ampBank": "1" if v & 1 else "0", "ampBoost": "1" if v & 2 else "0"}


def cab_settings(cab):
    return {"irenable": "0"} if cab == 0 else {"irenable": "1", "irChoice": str(cab)}


# ---------------------------------------------------------------- files

def write_wav(path, x):
    """Mono 24-bit PCM."""
    q = np.clip(np.round(np.asarray(x, dtype=np.float64) * 8388608.0), -8388608, 8388607).astype("<i4")
    raw = np.frombuffer(q.tobytes(), dtype=np.uint8).reshape(-1, 4)[:, :3].tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(FS)
        w.writeframes(raw)


def read_wav(path):
    """Channel 0 as float64 (24-bit PCM or 32-bit float)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, channels, bits = 12, None, 1, 0
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = int.from_bytes(body[0:2], "little")
            channels = int.from_bytes(body[2:4], "little")
            bits = int.from_bytes(body[14:16], "little")
            if fmt == 0xFFFE:
                fmt = int.from_bytes(body[24:26], "little")
        elif tag == b"data" and fmt == 3 and bits == 32:
            return np.frombuffer(body, dtype="<f4").reshape(-1, channels)[:, 0].astype(np.float64)
        pos += 8 + size + (size & 1)
    with wave.open(path, "rb") as w:
        ch, width, n = w.getnchannels(), w.getsampwidth(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype=np.uint8)
    assert width == 3
    d = data.reshape(-1, ch, 3)[:, 0, :].astype(np.int32)
    v = d[:, 0] | (d[:, 1] << 8) | (d[:, 2] << 16)
    v = np.where(v >= 1 << 23, v - (1 << 24), v)
    return v.astype(np.float64) / 8388608.0


def read_f32(path):
    return np.fromfile(path, dtype="<f4").astype(np.float64)


# ---------------------------------------------------------------- measures

def biquad_response(b, a, n):
    z = np.exp(-1j * np.pi * np.arange(n // 2 + 1) / (n // 2))
    return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)


def loudness(x):
    """ampforge's measure: K-weighted (48 kHz pre-filter and low-cut), mean square, no gating.
    The filters run as one zero-padded transform (their responses die out long before the padding)."""
    n = 1 << int(np.ceil(np.log2(len(x) + 96000)))
    k = biquad_response([1.53512485958697, -2.69169618940638, 1.19839281085285], [1.0, -1.69065929318241, 0.73248077421585], n)
    k *= biquad_response([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621], n)
    y = np.fft.irfft(np.fft.rfft(x, n) * k, n)[:len(x)]
    return -0.691 + 10 * np.log10(max(np.mean(y * y), 1e-30))


def h1_transfer(x, y, nfft):
    """Bin frequencies, input power and |H|^2 (H1 from Hann-windowed cross-spectra, half overlap)."""
    win = np.hanning(nfft)
    sxx = np.zeros(nfft // 2 + 1)
    sxy = np.zeros(nfft // 2 + 1, dtype=complex)
    for s in range(0, len(x) - nfft, nfft // 2):
        X = np.fft.rfft(x[s:s + nfft] * win)
        Y = np.fft.rfft(y[s:s + nfft] * win)
        sxx += np.abs(X) ** 2
        sxy += np.conj(X) * Y
    f = np.arange(nfft // 2 + 1) * FS / nfft
    return f, sxx, np.abs(sxy) ** 2 / np.maximum(sxx, 1e-30) ** 2


def band_transfer(x, y, nfft=16384):
    """1/3-octave |H|^2 (H1 from Hann-windowed cross-spectra), dB re the 1 kHz band."""
    f, sxx, h2 = h1_transfer(x, y, nfft)
    out = []
    for fc in BANDS:
        m = (f >= fc * 2 ** (-1 / 6)) & (f < fc * 2 ** (1 / 6))
        out.append(10 * np.log10(np.sum(h2[m] * sxx[m]) / np.sum(sxx[m])))
    ref = out[BANDS.index(1000)]
    return [v - ref for v in out]


def harmonic_split(seg, f0):
    """Blackman-Harris spectrum of a steady stretch: energy of the fundamental, of harmonics 2-10,
    and of everything else (above 20 Hz, outside 6 bins of any harmonic below Nyquist)."""
    n = len(seg)
    t = np.arange(n) / n
    w = 0.35875 - 0.48829 * np.cos(2 * np.pi * t) + 0.14128 * np.cos(4 * np.pi * t) - 0.01168 * np.cos(6 * np.pi * t)
    p = np.abs(np.fft.rfft((seg - np.mean(seg)) * w)) ** 2
    f = np.arange(len(p)) * FS / n
    binw = FS / n
    near = np.zeros(len(p), dtype=bool)
    fund = harm = 0.0
    k = 1
    while k * f0 < FS / 2:
        m = np.abs(f - k * f0) <= 6 * binw
        near |= m
        if k == 1:
            fund = np.sum(p[m])
        elif k <= 10:
            harm += np.sum(p[m])
        k += 1
    other = np.sum(p[(~near) & (f > 20)])
    return fund, harm, other


def sine(hz, peak_db, seconds):
    t = np.arange(int(seconds * FS)) / FS
    fade = np.minimum(1.0, t / 0.01)
    return 10 ** (peak_db / 20) * fade * np.sin(2 * np.pi * hz * t)


# ---------------------------------------------------------------- running things

class Rig:
    def __init__(self, args):
        self.render = os.path.join(args.build, "tools", "render", "korvex_render")
        self.ampforge = os.path.join(args.forge_build, "tools", "ampforge", "ampforge")
        self.work = args.work
        self.jobs = args.jobs
        os.makedirs(self.work, exist_ok=True)
        self.counter = 0

    def run(self, infile, settings, extra=()):
        """The processor's output for infile with those parameters (extra: more korvex_render arguments)."""
        fd, out = tempfile.mkstemp(suffix=".wav", dir=self.work)
        os.close(fd)
        cmd = [self.render, "--in", infile, "--out", out, "--float", *extra]
        for k, v in settings.items():
            cmd += ["--set", f"{k}={v}"]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        y = read_wav(out)
        os.remove(out)
        return y

    def many(self, jobs):
        """jobs: list of (infile, settings) -> outputs in order."""
        with ThreadPoolExecutor(self.jobs) as ex:
            return list(ex.map(lambda j: self.run(*j), jobs))

    def reference_clip(self):
        path = os.path.join(self.work, "reference.f32")
        if not os.path.exists(path):
            subprocess.run([self.ampforge, "corpus", "1", self.work], check=True)
        return read_f32(path)

    def wav(self, name, x):
        path = os.path.join(self.work, name)
        write_wav(path, x)
        return path

    def play_reference(self, model, x):
        """The reference amplifier's capture of x (with its converter latency)."""
        i = os.path.join(self.work, f"in-{model}-{os.getpid()}-{id(x)}.f32")
        o = i + ".out"
        x.astype("<f4").tofile(i)
        subprocess.run([self.ampforge, "play", model, i, o], check=True)
        y = read_f32(o)
        os.remove(i)
        os.remove(o)
        return y


def play_models(names, x):
    import torch
    import train
    import wavenet
    torch.set_num_threads(int(os.environ.get("RIGCHECK_TORCH_THREADS", "2")))
    out = {}
    for n in names:
        m = wavenet.read_nam(os.path.join(MODEL_DIR, f"{n}.nam"))[0]
        out[n] = train.play(m, x.astype(np.float32)).astype(np.float64)
    return out


def build_tools(args):
    """Brings both binaries up to the tree: `ampforge play` renders the captures with the capture
    point and the output trims compiled into it (ModelTrims.h, which levelforge rewrites after the
    install builds ampforge), so a stale one gives the reference another level than the model files."""
    for build, target in ((args.forge_build, "ampforge"), (args.build, "korvex_render")):
        subprocess.run(["cmake", "--build", build, "--target", target], check=True, stdout=subprocess.DEVNULL)


# ---------------------------------------------------------------- sections

def transfer_noise():
    """12 s of white noise at -40 dBFS RMS, the transfers' input."""
    noise = np.random.default_rng(7).standard_normal(FS * 12)
    return noise * (10 ** (-40 / 20) / np.sqrt(np.mean(noise ** 2)))


def section_transfer(rig, res):
    noise = transfer_noise()
    inp = rig.wav("noise.wav", noise)
    jobs, keys = [], []
    for v in range(4):
        for p in range(1, 10):
            for cab in (1, 0):
                s = {"ampProfile": str(p), **variant_settings(v), **cab_settings(cab)}
                jobs.append((inp, s))
                keys.append((v, p, cab))
    outs = rig.many(jobs)
    res["transfer"] = {f"{PREFIX[v]}{p}-cab{c}": band_transfer(noise[FS:], y[FS:]) for (v, p, c), y in zip(keys, outs)}


def section_loudness(rig, res):
    clip = rig.reference_clip()
    inp = rig.wav("reference.wav", clip)
    jobs, keys = [], []
    for v in range(4):
        for p in [1 + 0.5 * i for i in range(17)]:
            for cab in (0, 1, 2, 3):
                if cab > 1 and p != int(p):
                    continue
                jobs.append((inp, {"ampProfile": f"{p:g}", **variant_settings(v), **cab_settings(cab)}))
                keys.append((v, p, cab))
    outs = rig.many(jobs)
    table = {}
    for (v, p, cab), y in zip(keys, outs):
        e = {"lufs": loudness(y)}
        if cab == 0:
            e["peak"] = 20 * np.log10(max(np.max(np.abs(y)), 1e-12))
            e["over"] = float(np.mean(np.abs(y) > 1.0))
        table[f"{PREFIX[v]}{p:g}-cab{cab}"] = e
    res["loudness"] = table


ALIAS_SECONDS = 1.0
ALIAS_GAP = FS // 2


def alias_input():
    """The alias section's input: each -6 dBFS tone after half a second of silence, then silence."""
    gap = np.zeros(ALIAS_GAP)
    return np.concatenate([np.concatenate([gap, sine(hz, -6.0, ALIAS_SECONDS)]) for hz in ALIAS_TONES] + [gap])


def alias_figures(y):
    """Non-harmonic energy re the fundamental (dB) of each tone of alias_input's output y."""
    n = int(ALIAS_SECONDS * FS)
    out = []
    for i, hz in enumerate(ALIAS_TONES):
        start = (i + 1) * ALIAS_GAP + i * n + FS // 4
        fund, _, other = harmonic_split(y[start:start + FS // 2], hz)
        out.append(10 * np.log10(max(other, 1e-30) / max(fund, 1e-30)))
    return out


def section_alias(rig, res):
    inp = rig.wav("tones.wav", alias_input())
    jobs, keys = [], []
    for v in range(4):
        for cab in (1, 0):
            jobs.append((inp, {"ampProfile": "9", **variant_settings(v), **cab_settings(cab)}))
            keys.append((v, cab))
    outs = rig.many(jobs)
    table = {}
    for (v, cab), y in zip(keys, outs):
        for hz, db in zip(ALIAS_TONES, alias_figures(y)):
            table[f"{PREFIX[v]}9-cab{cab}-{hz:g}"] = db
    res["alias"] = table


def section_dc(rig, res):
    silence = rig.wav("silence.wav", np.zeros(FS * 3))
    jobs, keys = [], []
    for v in range(4):
        for p in range(1, 10):
            jobs.append((silence, {"ampProfile": str(p), **variant_settings(v), **cab_settings(0)}))
            keys.append((v, p))
    outs = rig.many(jobs)
    chain = {f"{PREFIX[v]}0{p}": 20 * np.log10(max(abs(np.mean(y[FS:])), 1e-12)) for (v, p), y in zip(keys, outs)}
    names = MODELS + [f"pedal{k}" for k in range(1, 5)]
    played = play_models(names, np.zeros(FS // 2))
    model = {n: 20 * np.log10(max(abs(float(np.mean(y[-FS // 4:]))), 1e-12)) for n, y in played.items()}
    res["dc"] = {"chain": chain, "model": model}


THD_CASES = [(110.0, -30.0), (110.0, -12.0), (1000.0, -30.0), (1000.0, -12.0)]
THD_GAP = FS // 4


def thd_input(cases, seconds):
    """Each (Hz, dBFS) sine of cases for seconds after a quarter second of silence."""
    gap = np.zeros(THD_GAP)
    return np.concatenate([np.concatenate([gap, sine(hz, db, seconds)]) for hz, db in cases])


def thd_figures(y, cases, seconds):
    """THD (%) of each sine of thd_input's output y, on the sine's steady second half."""
    n = int(seconds * FS)
    out = []
    for i, (hz, _) in enumerate(cases):
        start = (i + 1) * THD_GAP + i * n + n // 2
        fund, harm, _ = harmonic_split(np.asarray(y[start:start + n // 2], dtype=np.float64), hz)
        out.append(100 * np.sqrt(harm / max(fund, 1e-30)))
    return out


THD_FACTOR = 1.5


def thd_ratios(model, reference):
    """How many times dirtier or cleaner than the amplifier each sine plays (1 = the same)."""
    return [max(a / max(b, 1e-9), b / max(a, 1e-9)) for a, b in zip(model, reference)]


def thd_within(model, reference):
    """How many sines play within THD_FACTOR of the amplifier's THD, either way."""
    return sum(1 for q in thd_ratios(model, reference) if q <= THD_FACTOR)


def section_thd(rig, res):
    x = thd_input(THD_CASES, 1.0)
    models = play_models(MODELS, x)
    with ThreadPoolExecutor(rig.jobs) as ex:
        refs = dict(zip(MODELS, ex.map(lambda n: rig.play_reference(n, x), MODELS)))
    res["thd"] = {n: {"model": thd_figures(models[n], THD_CASES, 1.0),
                      "reference": thd_figures(refs[n], THD_CASES, 1.0)} for n in MODELS}


def section_esr(rig, res):
    work = os.path.join(rig.work, "esr")
    os.makedirs(work, exist_ok=True)
    if not os.path.exists(os.path.join(work, "validation.f32")):
        subprocess.run([rig.ampforge, "corpus", "1", work], check=True)
    val = read_f32(os.path.join(work, "validation.f32"))
    models = play_models(MODELS, val)
    with ThreadPoolExecutor(rig.jobs) as ex:
        refs = dict(zip(MODELS, ex.map(lambda n: rig.play_reference(n, val), MODELS)))
    out = {}
    for n in MODELS:
        t, p = refs[n][4800:], models[n][4800:]
        out[n] = float(np.sum((t - p) ** 2) / np.sum(t * t))
    res["esr"] = out


# ---------------------------------------------------------------- report

def spread(values):
    return max(values) - min(values)


def report(res):
    lines = []
    if "transfer" in res:
        tr = res["transfer"]
        lines.append("### Transfer re 1 kHz (dB), tone stack neutral, -40 dBFS white noise")
        lines.append("")
        show = [100, 250, 500, 2000, 3150, 4000, 5000, 8000, 10000]
        lines.append("| setting | " + " | ".join(f"{b:g}" for b in show) + " |")
        lines.append("|---" * (len(show) + 1) + "|")
        for key in [f"{PREFIX[0]}6-cab1"] + [f"{PREFIX[v]}{p}-cab1" for v in range(4) for p in (1, 5, 9)]:
            row = tr[key]
            lines.append(f"| {key} | " + " | ".join(f"{row[BANDS.index(b)]:+.1f}" for b in show) + " |")
        cab = [tr[k] for k in tr if k.endswith("cab1")]
        lo = [max(abs(r[BANDS.index(b)]) for b in (100, 125, 160, 200, 250, 315, 400, 500)) for r in cab]
        rng = lambda b: (min(r[BANDS.index(b)] for r in cab), max(r[BANDS.index(b)] for r in cab))
        lines.append("")
        lines.append("Cabinet 1, all 36 settings: " + "; ".join(
            f"{b:g} Hz {rng(b)[0]:+.1f} … {rng(b)[1]:+.1f}" for b in (100, 250, 500, 2000, 3150, 4000, 5000, 8000, 10000)) + ".")
        open_ = [tr[k] for k in tr if k.endswith("cab0")]
        rng0 = lambda b: (min(r[BANDS.index(b)] for r in open_), max(r[BANDS.index(b)] for r in open_))
        lines.append("No cabinet: " + "; ".join(
            f"{b:g} Hz {rng0(b)[0]:+.1f} … {rng0(b)[1]:+.1f}" for b in (2000, 5000, 10000, 16000)) + ".")
        lines.append("")
    if "loudness" in res:
        ld = res["loudness"]
        lines.append("### Loudness of the reference clip (K-weighted dB), default output")
        lines.append("")
        lines.append("| variant | cab 1 (1…9) | cab 1 blends incl. | cab 2 | cab 3 | no cab | no cab peak max (dBFS) |")
        lines.append("|---|---|---|---|---|---|---|")
        allc = {c: [] for c in range(4)}
        for v in range(4):
            cells = []
            for cab in (1, 2, 3, 0):
                vals = [ld[f"{PREFIX[v]}{p}-cab{cab}"]["lufs"] for p in range(1, 10)]
                allc[cab] += vals
                cells.append(f"{min(vals):.1f} … {max(vals):.1f}")
            blends = [ld[f"{PREFIX[v]}{1 + 0.5 * i:g}-cab1"]["lufs"] for i in range(17)]
            allc.setdefault("b1", []).extend(blends)
            peaks = [ld[f"{PREFIX[v]}{1 + 0.5 * i:g}-cab0"]["peak"] for i in range(17)]
            lines.append(f"| {PREFIX[v]} | {cells[0]} | {min(blends):.1f} … {max(blends):.1f} | {cells[1]} | {cells[2]} | {cells[3]} | {max(peaks):+.1f} |")
        lines.append("")
        over = sum(1 for k, e in ld.items() if k.endswith("cab0") and e["peak"] > -1.0 and float(k.split("-")[0].lstrip("abmp")) == int(float(k.split("-")[0].lstrip("abmp"))))
        lines.append(f"Spread over the 36 models: cabinet 1 {spread(allc[1]):.1f} dB (with blends {spread(allc['b1']):.1f}), "
                     f"cabinet 2 {spread(allc[2]):.1f}, cabinet 3 {spread(allc[3]):.1f}, no cabinet {spread(allc[0]):.1f}; "
                     f"models over -1 dBFS without the cabinet: {over} of 36; "
                     f"no cabinet minus cabinet 1: {np.mean(np.array(allc[0]) - np.array(allc[1])):+.1f} dB on average.")
        lines.append("")
    if "thd" in res:
        th = res["thd"]
        lines.append("### THD (%) of sines: model / reference amplifier")
        lines.append("")
        lines.append("| model | 110 Hz −30 | 110 Hz −12 | 1 kHz −30 | 1 kHz −12 |")
        lines.append("|---|---|---|---|---|")
        worst = 1.0
        within = 0
        for n in MODELS:
            m, r = th[n]["model"], th[n]["reference"]
            ratios = thd_ratios(m, r)
            worst = max(worst, max(ratios))
            within += thd_within(m, r)
            lines.append(f"| {n} | " + " | ".join(f"{a:.2f} / {b:.2f}" for a, b in zip(m, r)) + " |")
        lines.append("")
        lines.append(f"Within a factor of {THD_FACTOR:g}: {within} of {4 * len(MODELS)} cases; worst factor {worst:.1f}.")
        lines.append("")
    if "dc" in res:
        dc = res["dc"]
        lines.append("### DC at zero input (dBFS)")
        lines.append("")
        lines.append(f"Models alone: worst {max(dc['model'].values()):.1f} ({max(dc['model'], key=dc['model'].get)}). "
                     f"Processor without the cabinet: worst {max(dc['chain'].values()):.1f} ({max(dc['chain'], key=dc['chain'].get)}), "
                     f"best {min(dc['chain'].values()):.1f}.")
        lines.append("")
    if "alias" in res:
        al = res["alias"]
        lines.append("### Non-harmonic energy re the fundamental (dB), −6 dBFS tones, profile 9")
        lines.append("")
        lines.append("| variant, cabinet | " + " | ".join(f"{t:g} Hz" for t in ALIAS_TONES) + " |")
        lines.append("|---" * (len(ALIAS_TONES) + 1) + "|")
        for v in range(4):
            for cab in (0, 1):
                lines.append(f"| {PREFIX[v]}, {'cab 1' if cab else 'none'} | " + " | ".join(
                    f"{al[f'{PREFIX[v]}9-cab{cab}-{t:g}']:+.1f}" for t in ALIAS_TONES) + " |")
        lines.append("")
    if "esr" in res:
        e = np.array(list(res["esr"].values()))
        lines.append(f"Validation ESR: median {np.median(e):.6f}, worst {np.max(e):.5f} ({max(res['esr'], key=res['esr'].get)}).")
        lines.append("")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    ap.add_argument("--forge-build", default=os.environ.get("KORVEX_FORGE_BUILD_DIR", os.path.join(ROOT, "build", "forge-tools")))
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "rigcheck"))
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--only", default="transfer,loudness,thd,dc,alias,esr")
    ap.add_argument("--json", default="")
    ap.add_argument("--no-build", action="store_true", help="measure with the binaries as they are")
    ap.add_argument("--from-json", default="", help="print the table of an earlier run")
    args = ap.parse_args()
    if args.from_json:
        print(report(json.load(open(args.from_json))))
        return
    if not args.no_build:
        build_tools(args)
    rig = Rig(args)
    res = {}
    sections = {"transfer": section_transfer, "loudness": section_loudness, "thd": section_thd, "dc": section_dc,
                "alias": section_alias, "esr": section_esr}
    for s in args.only.split(","):
        sections[s](rig, res)
        print(f"rigcheck: {s} done", file=sys.stderr, flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(res, f)
    print(report(res))


if __name__ == "__main__":
    main()
