#!/usr/bin/env bash
# Two more stages after run.sh's stage b, every model from its own file of the stage before with the same
# loss and a heavier alias penalty, 1500 steps at 5e-4:
#   c: from b, the sines' non-harmonic term x15 and the treble alias term x1.0;
#   d: from c, x40 and x2.5.
# Usage: more.sh CAPTURES RUN [WORKERS]   (after run.sh has finished RUN/b)
#   then replay.py RUN/d, and install.sh RUN/x 2 (RUN/x: p1 the guitar-only stage a, p2 stage d).
# Needs KORVEX_AMPFORGE (the ampforge binary). Finished files are skipped.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
workers=${3:-27}
here=$(dirname "$(realpath "$0")")
train="$(realpath "$here/../../trainer/train.py")"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"

stage() { # stage FROM TO ALIAS TREBLE MODEL
  OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/$2/work" "$run/$2/out" --models "$5" --threads 1 \
    --ampforge "$KORVEX_AMPFORGE" --resume --init-own "$run/$1/out" --steps 1500 --lr 5e-4 \
    --tone-weight 0.1 --tone-max-hz 2000 --alias-weight "$3" --treble-alias-weight "$4" >> "$run/$2/$5.out" 2>&1
}
export -f stage
export run train KORVEX_AMPFORGE

. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" c d
models=$(for v in amp bamp ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do printf "%s0%d\n" $v $p; done; done)
echo "$models" | xargs -P "$workers" -I{} bash -c 'stage b c 15 1.0 {}'
echo "$models" | xargs -P "$workers" -I{} bash -c 'stage c d 40 2.5 {}'

mkdir -p "$run/x"
ln -sfn ../a "$run/x/p1"
ln -sfn ../d "$run/x/p2"
