#!/usr/bin/python3
"""Fits the embedded WaveNet shape to rendered captures and writes ".nam" files.

Usage: train.py WORK_DIR OUT_DIR --models amp01 amp02 ... [--threads 1]
WORK_DIR holds the DI parts (<part>.f32) and the targets (<model>.<part>.f32)
that `ampforge corpus` and `ampforge render` made. Models listed together are
trained in order, each starting from the previous one's weights.
With --stop-at the process saves the model it is training to WORK_DIR/<model>.ckpt at that time
and exits with status 3; the same command with --resume skips the models OUT_DIR already holds
(a chain goes on from the last of them) and continues the stopped one from its checkpoint."""

import argparse
import json
import os
import subprocess
import sys
import time
import zlib

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import head_fit  # noqa: E402
import wavenet  # noqa: E402

SEGMENT = 16384
BATCH = 4
PREWARM = 6400  # zero samples the engine feeds before playing (blocks of 64)
ALIAS_WEIGHT = 5.0  # weight of the error outside the harmonics of a steady sine
TONE_WEIGHT = 0.5  # weight of the tones part's ESR
TREBLE_SEGMENT = 8192  # output samples of a synthetic treble sine
TREBLE_HZ = (4000.0, 11000.0)
TREBLE_DB = (-24.0, -3.0)  # peak
THD_FLOOR = 1e-7  # harmonic energy re the fundamental below which two sines count as equally clean
THD_SEGMENT = 8192  # output samples of a steady sine for thd_losses
THD_BATCH = 4
QUIET_SEGMENT = 2048  # output samples of a quiet sine for quiet_margin
QUIET_HZ = (60.0, 2000.0)
TREBLE_BANDS = [2000.0 * 2 ** (k / 3) for k in range(10)]  # 1/3-octave band centres, 2 - 16 kHz


def load(path):
    return np.fromfile(path, dtype="<f4")


def play(model, x):
    """Output of a freshly loaded, pre-warmed engine for input x."""
    with torch.no_grad():
        xt = torch.cat([torch.zeros(PREWARM), torch.from_numpy(x)])[None]
        return model(xt, causal_pad=True)[0, PREWARM:].numpy()


def esr(target, pred, skip=0):
    t, p = target[skip:].astype(np.float64), pred[skip:].astype(np.float64)
    return float(np.sum((t - p) ** 2) / max(np.sum(t ** 2), 1e-20))


def load_tones(work):
    """(start, length, Hz) of the steady sines of the tones part, each long enough for a segment."""
    out = []
    path = f"{work}/tones.txt"
    if os.path.exists(path):
        for line in open(path):
            a, b, hz = line.split()
            if int(a) >= wavenet.RECEPTIVE_FIELD and int(b) > SEGMENT:
                out.append((int(a), int(b), float(hz)))
    return out


def non_harmonic_mask(hz, n=SEGMENT, fs=48000.0):
    """Bins of an n-point transform further than 4 bins from every harmonic of hz (and above 20 Hz)."""
    f = np.arange(n // 2 + 1) * fs / n
    near = f < 20.0
    k = 1
    while k * hz < fs / 2:
        near |= np.abs(f - k * hz) <= 4 * fs / n
        k += 1
    return torch.from_numpy(~near)


def harmonic_bins(hz, n, fs=48000.0):
    """Bins of an n-point transform within 2 bins of harmonics 2-10 of hz below Nyquist, and of the
    fundamental (a Hann window's main lobe)."""
    f = np.arange(n // 2 + 1) * fs / n
    harm = np.zeros(len(f), dtype=bool)
    for k in range(2, 11):
        if k * hz < fs / 2:
            harm |= np.abs(f - k * hz) <= 2 * fs / n
    return torch.from_numpy(harm), torch.from_numpy(np.abs(f - hz) <= 2 * fs / n)


def thd_mismatch(p, t, hz, n):
    """Squared log ratio of the energy in harmonics 2-10 of the n-point spectra p (model) and t (target),
    whatever their phase: with the fundamental held by the ESR, how many times cleaner or dirtier the
    model plays a steady sine, as heavy on a quiet clean tone as on a loud one. Harmonics below
    THD_FLOOR of the target's fundamental count as none."""
    harm, fund = harmonic_bins(hz, n)
    floor = THD_FLOOR * torch.sum(torch.abs(t[fund]) ** 2) + 1e-20
    hp = torch.sum(torch.abs(p[harm]) ** 2) + floor
    ht = torch.sum(torch.abs(t[harm]) ** 2) + floor
    return (0.5 * torch.log(hp / ht)) ** 2


def tone_losses(model, tdi, ttarget, tones, gen, sines_only=False):
    """Per-segment ESR of one steady sine and one stretch anywhere in the tones part (sweeps, soft
    playing), and the error energy outside the sine's harmonics over its energy: the model's own
    aliasing and noise, which the band-limited target does not have. With sines_only the ESR is the
    sine's alone."""
    rf = wavenet.RECEPTIVE_FIELD
    span = SEGMENT + rf - 1
    a, b, hz = tones[int(torch.randint(0, len(tones), (1,), generator=gen))]
    s0 = a + int(torch.randint(0, b - SEGMENT + 1, (1,), generator=gen))  # first output sample
    starts = [s0]
    if not sines_only:
        starts.append(int(torch.randint(0, tdi.numel() - span, (1,), generator=gen)) + rf - 1)
    x = torch.stack([tdi[s - rf + 1:s + SEGMENT] for s in starts])
    y = torch.stack([ttarget[s:s + SEGMENT] for s in starts])
    pred = model(x)
    err = torch.mean((pred - y) ** 2, dim=1) / (torch.mean(y ** 2, dim=1) + 1e-9)
    win = torch.hann_window(SEGMENT, periodic=True, dtype=pred.dtype)
    e = torch.fft.rfft((pred[0] - y[0]) * win)
    t = torch.fft.rfft(y[0] * win)
    mask = non_harmonic_mask(hz)
    alias = torch.sum(torch.abs(e[mask]) ** 2) / (torch.sum(torch.abs(t) ** 2) + 1e-12)
    return torch.mean(err), alias


def thd_losses(model, tdi, ttarget, tones, gen):
    """Mean thd_mismatch of THD_BATCH steady sines of the tones part."""
    rf, n = wavenet.RECEPTIVE_FIELD, THD_SEGMENT
    picks = [tones[int(i)] for i in torch.randint(0, len(tones), (THD_BATCH,), generator=gen)]
    starts = [a + int(torch.randint(0, b - n + 1, (1,), generator=gen)) for a, b, _ in picks]
    x = torch.stack([tdi[s - rf + 1:s + n] for s in starts])
    y = torch.stack([ttarget[s:s + n] for s in starts])
    win = torch.hann_window(n, periodic=True, dtype=y.dtype)
    p, t = torch.fft.rfft(model(x) * win, dim=1), torch.fft.rfft(y * win, dim=1)
    return torch.mean(torch.stack([thd_mismatch(p[i], t[i], hz, n) for i, (_, _, hz) in enumerate(picks)]))


def log_uniform(lo_hi, u):
    return lo_hi[0] * (lo_hi[1] / lo_hi[0]) ** u


def synthetic_sine(hz, phase, peak, n):
    """n output samples of a steady sine and the receptive field's history before them (float64)."""
    t = torch.arange(n + wavenet.RECEPTIVE_FIELD - 1, dtype=torch.float64)
    return peak * torch.sin(2 * np.pi * phase + 2 * np.pi * hz / 48000.0 * t)


def treble_alias(model, gen, emphasis_hz=0.0, chain=None):
    """Energy outside the harmonics of a synthetic sine (4-11 kHz, -24 ... -3 dBFS peak, steady over the
    receptive field) over the output's whole energy: the model's own aliasing on the tones the rig
    measures, which the reference amplifier (band-limited at 20 kHz) does not make. Needs no capture;
    a ratio, so the output's level does not lower it (the guitar's ESR holds the harmonics). With
    emphasis_hz the aliases weigh 1 + (f / emphasis_hz)^4, as the voicing EQ's top bands lift them
    without a cabinet. With chain (power gains on the segment's bins: the rig after the models, from
    chain_response.py) it returns as well the ratio the rig measures through it: aliases over the
    fundamental, both weighted."""
    n = TREBLE_SEGMENT
    u = torch.rand(3, generator=gen, dtype=torch.float64)
    hz = log_uniform(TREBLE_HZ, float(u[0]))
    peak = 10.0 ** ((TREBLE_DB[0] + (TREBLE_DB[1] - TREBLE_DB[0]) * float(u[1])) / 20.0)
    pred = model(synthetic_sine(hz, float(u[2]), peak, n).float()[None])[0]
    spec = torch.abs(torch.fft.rfft((pred - pred.mean()) * torch.hann_window(n, periodic=True))) ** 2
    weighted = spec
    if emphasis_hz > 0:
        weighted = spec * (1 + (torch.arange(n // 2 + 1, dtype=spec.dtype) * 48000.0 / n / emphasis_hz) ** 4)
    mask = non_harmonic_mask(hz, n)
    plain = torch.sum(weighted[mask]) / (torch.sum(spec) + 1e-12)
    if chain is None:
        return plain
    through = spec * chain
    return plain, torch.sum(through[mask]) / (torch.sum(through) + 1e-12)


def load_chain(path):
    """chain_response.py's dB on the treble segment's bins, as power gains."""
    with open(path) as f:
        d = json.load(f)
    if d["nfft"] != TREBLE_SEGMENT:
        raise ValueError(f"{path}: response on {d['nfft']} bins, the treble segment has {TREBLE_SEGMENT}")
    return torch.tensor(10.0 ** (np.asarray(d["db"], dtype=np.float64) / 10.0))


def treble_balance(pred, y):
    """Mean squared log ratio of the model's and the target's energy in the 1/3-octave bands of
    TREBLE_BANDS over a batch of guitar segments: the treble the ESR, led by the mids, hardly sees."""
    n = pred.shape[1]
    win = torch.hann_window(n, periodic=True, dtype=pred.dtype)
    pp = torch.sum(torch.abs(torch.fft.rfft(pred * win, dim=1)) ** 2, dim=0)
    pt = torch.sum(torch.abs(torch.fft.rfft(y * win, dim=1)) ** 2, dim=0)
    f = torch.arange(n // 2 + 1, dtype=torch.float64) * 48000.0 / n
    terms = []
    for b in TREBLE_BANDS:
        k = (f >= b * 2 ** (-1 / 6)) & (f < b * 2 ** (1 / 6))
        terms.append(torch.log((torch.sum(pp[k]) + 1e-12) / (torch.sum(pt[k]) + 1e-12)) ** 2)
    return torch.mean(torch.stack(terms))


def quiet_margin(model, gen, db, max_hz=QUIET_HZ[1]):
    """How far a quiet sine (60 Hz - max_hz, db dBFS peak) crosses the units' kinks: per unit,
    relu(1 - |pre-activation at zero input| / the sine's largest excursion from it)^2, averaged. A unit
    whose kink the signal crosses near rest distorts by a ratio that does not fall with the level, which
    a clean amplifier's smooth curve does (and the ESR, led by loud notes, hardly sees)."""
    n = QUIET_SEGMENT
    u = torch.rand(2, generator=gen, dtype=torch.float64)
    x = synthetic_sine(log_uniform((QUIET_HZ[0], max_hz), float(u[0])), float(u[1]), 10.0 ** (db / 20.0), n)
    zs = []
    model(torch.stack([x, torch.zeros_like(x)]).float(), preacts=zs)
    terms = []
    for z in zs:
        rest = z[1, :, -1]
        swing = torch.amax(torch.abs(z[0, :, -n:] - rest[:, None]), dim=1)
        terms.append(torch.relu(1 - torch.abs(rest) / (swing + 1e-9)) ** 2)
    return torch.mean(torch.cat(terms))


STOPPED = 3  # exit status: stopped at --stop-at, resumable


class Stopped(Exception):
    """Training reached its stop time; the state is in the checkpoint."""


def read_checkpoint(path):
    return torch.load(path, weights_only=False)


def write_atomic(path, write):
    tmp = path + ".tmp"
    write(tmp)
    os.replace(tmp, path)


def zero_dc(model):
    """Moves the head bias so that the output for zero input is exactly zero."""
    with torch.no_grad():
        c = float(model(torch.zeros(1, wavenet.RECEPTIVE_FIELD + 64), causal_pad=False)[0, -1])
        model.head_b -= c / float(model.head_scale)


def train_one(model, name, work, steps, lr, seed, log, tone_weight=TONE_WEIGHT, alias_weight=ALIAS_WEIGHT,
              checkpoint="", every=0.0, stop=None, treble_weight=0.0, tone_max_hz=0.0, thd_weight=0.0,
              balance_weight=0.0, emphasis_hz=0.0, quiet_weight=0.0, quiet_db=-30.0, chain=None, chain_weight=0.0,
              quiet_max_hz=QUIET_HZ[1]):
    """Returns the mean seconds per step. With checkpoint (a path) the whole state (weights, optimiser,
    schedule, random stream, step) goes there every `every` seconds and when stop(step) is true, which
    raises Stopped; an existing checkpoint of the same model and steps is continued, and a continued
    run is identical to an uninterrupted one. treble_weight weighs treble_alias; tone_max_hz > 0 keeps
    the tones part's sines at or below it and drops its stretch from the ESR; thd_weight weighs
    thd_losses, balance_weight treble_balance; emphasis_hz is treble_alias's; quiet_weight weighs
    quiet_margin at quiet_db up to quiet_max_hz; chain_weight the treble aliases through chain (load_chain)."""
    di = torch.from_numpy(load(f"{work}/training.f32"))
    target = torch.from_numpy(load(f"{work}/{name}.training.f32"))
    tones = load_tones(work) if tone_weight > 0 or alias_weight > 0 or thd_weight > 0 else []
    if tone_max_hz > 0:
        tones = [t for t in tones if t[2] <= tone_max_hz]
    if tones:
        tdi = torch.from_numpy(load(f"{work}/tones.f32"))
        ttarget = torch.from_numpy(load(f"{work}/{name}.tones.f32"))
    rf = wavenet.RECEPTIVE_FIELD
    span = SEGMENT + rf - 1
    gen = torch.Generator().manual_seed(seed)
    opt = torch.optim.Adam(model.parameters(), lr=lr)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=lr, total_steps=steps, pct_start=0.05,
                                                anneal_strategy="cos", final_div_factor=30.0)
    running = None
    first, spent = 0, 0.0
    if checkpoint and os.path.exists(checkpoint):
        st = read_checkpoint(checkpoint)
        if (st["model_name"], st["steps"]) != (name, steps):
            raise RuntimeError(f"{checkpoint} is of {st['model_name']} with {st['steps']} steps")
        model.load_state_dict(st["model"])
        opt.load_state_dict(st["optimiser"])
        sched.load_state_dict(st["schedule"])
        gen.set_state(st["generator"])
        first, running, spent = st["step"], st["running"], st["seconds"]
        print(f"{name} continues at step {first} of {steps}", file=log, flush=True)

    def save(step):
        state = {"model_name": name, "steps": steps, "lr": lr, "step": step, "running": running,
                 "model": model.state_dict(), "optimiser": opt.state_dict(), "schedule": sched.state_dict(),
                 "generator": gen.get_state(), "seconds": spent + time.time() - t0}
        write_atomic(checkpoint, lambda p: torch.save(state, p))

    t0 = last = time.time()
    for step in range(first, steps):
        if stop is not None and stop(step):
            if checkpoint:
                save(step)
            print(f"{name} stopped at step {step} of {steps}", file=log, flush=True)
            raise Stopped()
        if checkpoint and every > 0 and time.time() - last >= every:
            save(step)
            last = time.time()
        starts = torch.randint(0, di.numel() - span, (BATCH,), generator=gen)
        x = torch.stack([di[s:s + span] for s in starts])
        y = torch.stack([target[s + rf - 1:s + span] for s in starts])
        pred = model(x)
        loss = torch.mean((pred - y) ** 2) / (torch.mean(y ** 2) + 1e-9)
        if balance_weight > 0:
            loss = loss + balance_weight * treble_balance(pred, y)
        if tones:
            tone_esr, alias = tone_losses(model, tdi, ttarget, tones, gen, tone_max_hz > 0)
            loss = loss + tone_weight * tone_esr + alias_weight * alias
            if thd_weight > 0:
                loss = loss + thd_weight * thd_losses(model, tdi, ttarget, tones, gen)
        if chain_weight > 0:
            plain, through = treble_alias(model, gen, emphasis_hz, chain)
            loss = loss + treble_weight * plain + chain_weight * through
        elif treble_weight > 0:
            loss = loss + treble_weight * treble_alias(model, gen, emphasis_hz)
        if quiet_weight > 0:
            loss = loss + quiet_weight * quiet_margin(model, gen, quiet_db, quiet_max_hz)
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        opt.step()
        sched.step()
        running = loss.item() if running is None else 0.98 * running + 0.02 * loss.item()
        if step % 200 == 0 or step == steps - 1:
            print(f"{name} step {step} loss {running:.5f}", file=log, flush=True)
    return (time.time() - t0) / max(steps - first, 1)


def measure_loudness(ampforge, path):
    return float(subprocess.check_output([ampforge, "loudness", path]).decode().strip())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("out")
    ap.add_argument("--models", nargs="+", required=True)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--steps", type=int, default=1800)
    ap.add_argument("--first-steps", type=int, default=3000)
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--date", default="2026-12-31T12:00:00")
    ap.add_argument("--init", default="", help="a .nam file the first model starts from")
    ap.add_argument("--init-own", default="", help="a folder: every model starts from its own file there")
    ap.add_argument("--head-refit", action="store_true",
                    help="refit the head of a model that starts from weights to its target first (least squares)")
    ap.add_argument("--step-seconds", type=float, default=0.35, help="first guess of a step's time, for --deadline")
    ap.add_argument("--lr", type=float, default=2e-3, help="peak learning rate of a model that starts from weights")
    ap.add_argument("--tone-weight", type=float, default=TONE_WEIGHT, help="weight of the tones part's ESR in the loss")
    ap.add_argument("--alias-weight", type=float, default=ALIAS_WEIGHT,
                    help="weight of a steady sine's error outside its harmonics; both weights 0: guitar ESR alone")
    ap.add_argument("--treble-alias-weight", type=float, default=0.0,
                    help="weight of a synthetic 4-11 kHz sine's energy outside its harmonics (no capture needed)")
    ap.add_argument("--tone-max-hz", type=float, default=0.0,
                    help="tones part: only steady sines at or below this frequency, no stretch, in the ESR")
    ap.add_argument("--thd-weight", type=float, default=0.0,
                    help="weight of the squared log ratio of steady sines' harmonic distortion, model to target")
    ap.add_argument("--quiet-weight", type=float, default=0.0,
                    help="weight of how far a quiet sine crosses the units' kinks near rest (quiet_margin)")
    ap.add_argument("--quiet-db", type=float, default=-30.0, help="the quiet sine's peak level, dBFS")
    ap.add_argument("--quiet-max-hz", type=float, default=QUIET_HZ[1],
                    help="the quiet sine's highest frequency (from 60 Hz, log-uniform)")
    ap.add_argument("--balance-weight", type=float, default=0.0,
                    help="weight of the guitar's 2-16 kHz band energies' squared log ratio, model to target")
    ap.add_argument("--treble-emphasis-hz", type=float, default=0.0,
                    help="the treble alias term's aliases weighted by 1 + (f / this)^4")
    ap.add_argument("--chain-response", default="",
                    help="chain_response.py's file: the rig after the models, for --chain-alias-weight")
    ap.add_argument("--chain-alias-weight", type=float, default=0.0,
                    help="weight of the treble sine's aliases over its fundamental through --chain-response")
    ap.add_argument("--deadline", type=float, default=0.0,
                    help="unix time by which the chain must end; later models get fewer steps")
    ap.add_argument("--stop-at", type=float, default=0.0,
                    help="unix time at which the model in training is saved to WORK/<model>.ckpt and the process "
                         "exits with status 3")
    ap.add_argument("--checkpoint-seconds", type=float, default=0.0,
                    help="also save that checkpoint every so many seconds (a killed run loses no more)")
    ap.add_argument("--resume", action="store_true",
                    help="skip models OUT already holds (a chain goes on from the last one) and continue a model "
                         "from its checkpoint")
    args = ap.parse_args()
    if args.chain_alias_weight > 0 and not args.chain_response:
        ap.error("--chain-alias-weight needs --chain-response")
    if args.quiet_max_hz <= QUIET_HZ[0]:
        ap.error(f"--quiet-max-hz must be over {QUIET_HZ[0]:g} Hz")
    chain = load_chain(args.chain_response) if args.chain_alias_weight > 0 else None

    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    models_listed = {}
    for line in subprocess.check_output([args.ampforge, "list"]).decode().splitlines():
        f = line.split("\t")
        models_listed[f[0]] = {"gain": float(f[6]), "lead": int(f[7])}

    val_di = load(f"{args.work}/validation.f32")
    check_di = load(f"{args.work}/check.f32")
    ref_di = load(f"{args.work}/reference.f32")
    date = wavenet.fixed_date(args.date)
    model = wavenet.read_nam(args.init)[0] if args.init else None
    step_seconds = args.step_seconds
    with open(f"{args.work}/train-{args.models[0]}.log", "a") as log:
        for i, name in enumerate(args.models):
            t0 = time.time()
            seed = zlib.crc32(name.encode())
            ckpt = f"{args.work}/{name}.ckpt"
            if args.resume and os.path.exists(f"{args.out}/{name}.nam") and not os.path.exists(ckpt):
                model = wavenet.read_nam(f"{args.out}/{name}.nam")[0]
                print(f"{name} already in {args.out}", file=log, flush=True)
                continue
            resumed = None
            if args.resume and os.path.exists(ckpt):
                resumed = read_checkpoint(ckpt)
            elif os.path.exists(ckpt):
                os.remove(ckpt)
            if args.init_own:
                model = wavenet.read_nam(f"{args.init_own}/{name}.nam")[0]
                steps, lr = args.steps, args.lr
            elif model is None:
                torch.manual_seed(seed)
                model = wavenet.WaveNet()
                steps, lr = args.first_steps, 4e-3
            elif i == 0:
                steps, lr = args.first_steps, args.lr
            else:
                steps, lr = args.steps, args.lr
            if resumed is not None:
                steps, lr = resumed["steps"], resumed["lr"]
            elif args.deadline > 0:
                left = len(args.models) - i
                budget = (args.deadline - time.time()) / left - 15.0
                steps = max(200, min(steps, int(budget / step_seconds)))
            if args.head_refit and (args.init_own or args.init) and resumed is None:
                head_fit.refit_head(model, load(f"{args.work}/training.f32"), load(f"{args.work}/{name}.training.f32"))
            stop = (lambda step: time.time() >= args.stop_at) if args.stop_at > 0 else None
            use_ckpt = args.resume or args.stop_at > 0 or args.checkpoint_seconds > 0
            try:
                step_seconds = train_one(model, name, args.work, steps, lr, seed, log, args.tone_weight,
                                         args.alias_weight, ckpt if use_ckpt else "", args.checkpoint_seconds, stop,
                                         args.treble_alias_weight, args.tone_max_hz, args.thd_weight,
                                         args.balance_weight, args.treble_emphasis_hz, args.quiet_weight,
                                         args.quiet_db, chain, args.chain_alias_weight, args.quiet_max_hz)
            except Stopped:
                sys.exit(STOPPED)
            zero_dc(model)
            val = esr(load(f"{args.work}/{name}.validation.f32"), play(model, val_di), skip=4800)
            check_pred = play(model, check_di)
            check = esr(load(f"{args.work}/{name}.check.f32"), check_pred)
            ref_out = play(model, ref_di)
            ref_out.astype("<f4").tofile(f"{args.work}/{name}.reference-model.f32")
            check_pred.astype("<f4").tofile(f"{args.work}/{name}.check-model.f32")
            loudness = measure_loudness(args.ampforge, f"{args.work}/{name}.reference-model.f32")
            write_atomic(f"{args.out}/{name}.nam",
                         lambda p: wavenet.write_nam(p, model, models_listed[name]["gain"], loudness, date))
            report = {"model": name, "validation_esr": val, "check_esr": check, "loudness": loudness,
                      "steps": steps, "seconds": round(time.time() - t0, 1), "lead": models_listed[name]["lead"]}
            if resumed is not None:
                report["seconds"] = round(report["seconds"] + resumed["seconds"], 1)
                report["continued_at"] = resumed["step"]
            with open(f"{args.work}/{name}.report.json", "w") as f:
                json.dump(report, f)
            print(json.dumps(report), file=log, flush=True)
            if os.path.exists(ckpt):
                os.remove(ckpt)


if __name__ == "__main__":
    main()
