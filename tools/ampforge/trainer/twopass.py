#!/usr/bin/python3
"""The two-pass training of the amplifier models over a pool of one-thread workers, resumable.

Pass 1 (RUN/p1): forge.sh's chains on the guitar's ESR alone, each chain's first model from nothing,
every other model from its predecessor. Pass 2 (RUN/p2): every model again from its own pass-1 file
with the alias term at a low rate. Each model is one train.py process that writes its file as soon as
it is done; at --stop-at every process saves a checkpoint and exits, and the same command run again
goes on where the run stopped. A worker freed by a short chain takes a pass-2 model.
Usage: twopass.py CAPTURES RUN --ampforge AMPFORGE [--workers 6] [--stop-at UNIX_TIME]
           [--first-steps 6000] [--first NAME=STEPS ...] [--steps 3000] [--second-steps 800]
CAPTURES holds `ampforge corpus` and `ampforge render` output; RUN/p1/work and RUN/p2/work get links
to it (the trainer writes its reports and checkpoints there). A model whose RUN/pN/work/<model>.lock
names a live process is being trained elsewhere: it is left alone and counts as a busy worker."""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# forge.sh's chains without the pedals (their captures have no voicing).
CHAINS = [
    "amp01 amp02 amp03 amp04 amp05 amp06 amp07",
    "amp08 amp09 ampb09 ampb08 ampb07 ampb06 ampb05",
    "ampb01 ampb02 ampb03 ampb04",
    "bamp01 bamp02 bamp03 bamp04 bamp05 bamp06 bamp07",
    "bamp08 bamp09 bampb09 bampb08 bampb07 bampb06 bampb05",
    "bampb01 bampb02 bampb03 bampb04",
]
STOPPED = 3  # train.py's status when it stopped at --stop-at


def plan(chains, done, busy, failed, free):
    """Up to `free` jobs (pass, model, predecessor or None) to start now. done, busy, failed: sets of
    (pass, model). Pass 1 comes first, the chain with most models left first; pass 2 takes the most
    driven models first (the rig measures aliasing at profile 9), in chain order within a profile."""
    jobs = []
    firsts = []
    for chain in chains:
        for k, m in enumerate(chain):
            if (1, m) in done:
                continue
            if (1, m) not in busy and (1, m) not in failed and (k == 0 or (1, chain[k - 1]) in done):
                firsts.append((len(chain) - k, (1, m, chain[k - 1] if k else None)))
            break
    jobs += [j for _, j in sorted(firsts, key=lambda q: -q[0])]
    second = [m for chain in chains for m in chain
              if (1, m) in done and not {(2, m)} & (done | busy | failed)]
    jobs += [(2, m, None) for m in sorted(second, key=lambda m: -int(m[-2:] if m[-2:].isdigit() else m[-1]))]
    return jobs[:max(free, 0)]


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def link_captures(captures, work, skip=()):
    """Hard links (symbolic ones across file systems) of the captures' parts and targets in work, but skip."""
    os.makedirs(work, exist_ok=True)
    for f in os.listdir(captures):
        if f in skip:
            continue
        if f.endswith(".f32") and "-model" not in f or f == "tones.txt":
            dst = os.path.join(work, f)
            if not os.path.exists(dst):
                try:
                    os.link(os.path.join(captures, f), dst)
                except OSError:
                    os.symlink(os.path.abspath(os.path.join(captures, f)), dst)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("captures")
    ap.add_argument("run")
    ap.add_argument("--ampforge", required=True)
    ap.add_argument("--workers", type=int, default=6)
    ap.add_argument("--stop-at", type=float, default=0.0)
    ap.add_argument("--first-steps", type=int, default=6000)
    ap.add_argument("--first", nargs="*", default=[], help="NAME=STEPS for single first models")
    ap.add_argument("--steps", type=int, default=3000, help="pass 1, a model from its predecessor")
    ap.add_argument("--lr", type=float, default=2e-3, help="pass 1, a model from its predecessor")
    ap.add_argument("--second-steps", type=int, default=800)
    ap.add_argument("--second-lr", type=float, default=5e-4)
    ap.add_argument("--alias-weight", type=float, default=5.0, help="pass 2")
    ap.add_argument("--checkpoint-seconds", type=float, default=300.0)
    ap.add_argument("--only", nargs="*", default=[], help="chains holding these models only")
    args = ap.parse_args()

    chains = [c.split() for c in CHAINS]
    if args.only:
        chains = [c for c in chains if set(c) & set(args.only)]
    first_steps = {k: int(v) for k, v in (a.split("=") for a in args.first)}
    dirs = {p: (f"{args.run}/p{p}/work", f"{args.run}/p{p}/out") for p in (1, 2)}
    for work, out in dirs.values():
        link_captures(args.captures, work)
        os.makedirs(out, exist_ok=True)
    log = open(f"{args.run}/twopass.log", "a")

    def say(text):
        print(time.strftime("%H:%M:%S ") + text, file=log, flush=True)

    def is_done(p, m):
        work, out = dirs[p]
        return os.path.exists(f"{out}/{m}.nam") and not os.path.exists(f"{work}/{m}.ckpt")

    def lock_pid(p, m):
        try:
            return int(open(f"{dirs[p][0]}/{m}.lock").read())
        except (OSError, ValueError):
            return 0

    running = {}  # (pass, model) -> Popen
    failed = set()
    models = [m for c in chains for m in c]
    say(f"start: {args.workers} workers, stop at {time.ctime(args.stop_at) if args.stop_at else 'never'}")
    while True:
        for key, proc in list(running.items()):
            status = proc.poll()
            if status is None:
                continue
            del running[key]
            os.remove(f"{dirs[key[0]][0]}/{key[1]}.lock")
            if status == STOPPED:
                say(f"pass {key[0]} {key[1]}: stopped, checkpointed")
                failed.add(key)  # not again in this run
            elif status != 0 or not is_done(*key):
                say(f"pass {key[0]} {key[1]}: FAILED with status {status}")
                failed.add(key)
            else:
                say(f"pass {key[0]} {key[1]}: done")
        done = {(p, m) for p in (1, 2) for m in models if is_done(p, m)}
        elsewhere = {(p, m) for p in (1, 2) for m in models
                     if (p, m) not in running and lock_pid(p, m) and alive(lock_pid(p, m))}
        busy = set(running) | elsewhere
        late = args.stop_at and time.time() > args.stop_at - 20
        jobs = [] if late else plan(chains, done, busy, failed, args.workers - len(busy))
        for p, m, pred in jobs:
            work, out = dirs[p]
            cmd = [sys.executable, f"{HERE}/train.py", work, out, "--models", m, "--threads", "1",
                   "--ampforge", args.ampforge, "--resume", "--checkpoint-seconds", str(args.checkpoint_seconds)]
            if args.stop_at:
                cmd += ["--stop-at", str(args.stop_at)]
            if p == 1:
                cmd += ["--tone-weight", "0", "--alias-weight", "0"]
                if pred is None:
                    cmd += ["--first-steps", str(first_steps.get(m, args.first_steps))]
                else:
                    cmd += ["--init", f"{out}/{pred}.nam", "--first-steps", str(args.steps), "--lr", str(args.lr)]
            else:
                cmd += ["--init-own", dirs[1][1], "--steps", str(args.second_steps), "--lr", str(args.second_lr),
                        "--tone-weight", "0", "--alias-weight", str(args.alias_weight)]
            env = dict(os.environ, OMP_NUM_THREADS="1")
            with open(f"{args.run}/p{p}/{m}.out", "a") as o:
                running[(p, m)] = subprocess.Popen(cmd, stdout=o, stderr=subprocess.STDOUT, env=env)
            with open(f"{work}/{m}.lock", "w") as f:
                f.write(str(running[(p, m)].pid))
            say(f"pass {p} {m}: started" + (f" from {pred}" if pred else ""))
        if not running and not elsewhere and (late or not plan(chains, done, busy, failed, 1)):
            break
        time.sleep(10)
    left = [f"{p}:{m}" for p in (1, 2) for m in models if (p, m) not in done]
    say("end; not done: " + (" ".join(left) if left else "none"))


if __name__ == "__main__":
    main()
