#!/usr/bin/env bash
# Stage f after run.sh's stage e: bank 1's models with their aliases weighted as the voicing EQ's top
# bands lift them without a cabinet.
#   f: every bamp model from its own e file, 800 steps at 5e-4, e's loss with the treble alias term's
#      aliases weighted by 1 + (f / 6 kHz)^4.
# Usage: more.sh CAPTURES RUN [WORKERS]; then install.sh RUN/y 2 (RUN/y: p1 the fifth pass's stage a,
# p2 stage e with bank 1's models from f).
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
workers=${3:-9}
here=$(dirname "$(realpath "$0")")
train="$(realpath "$here/../../trainer/train.py")"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" f

export -f train_stage
export run train KORVEX_AMPFORGE
for p in 1 2 3 4 5 6 7 8 9; do echo "bamp0$p"; done \
  | xargs -P "$workers" -I{} bash -c 'train_stage f {} --init-own "$run/e/out" --steps 800 --lr 5e-4 --tone-weight 0.1 \
      --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --treble-emphasis-hz 6000 --balance-weight 0.05'

mkdir -p "$run/y"
for f in "$run"/e/out/*.nam; do
  m=$(basename "$f" .nam)
  s=e
  [ -f "$run/f/out/$m.nam" ] && s=f
  link_model "$run/$s" "$run/ef" "$m"
done
ln -sfn "$(readlink "$run/x/p1")" "$run/y/p1"
ln -sfn ../ef "$run/y/p2"
