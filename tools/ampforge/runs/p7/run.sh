#!/usr/bin/env bash
# The seventh pass: the fifth pass's stage d with its treble held to the amplifier's.
# The alias stages (b-d) lifted the models' treble on guitar material by 5-10 dB at 5-10 kHz over their
# captures (stage a follows them within 3 dB): the treble alias term is a ratio to the model's own
# output, so a louder top lowers it. Stage e adds the guitar's 2-16 kHz band energies to the loss.
#   e: every model from its own stage-d file, 1500 steps at 5e-4 with stage d's loss (guitar ESR + 0.1 x
#      steady sines <= 2 kHz + 40 x their non-harmonic term + 2.5 x the treble alias term)
#      + 0.05 x the squared log ratio of the 1/3-octave band energies, model to capture (--balance-weight).
# Usage: run.sh CAPTURES RUN FIFTH_RUN [WORKERS]
#   CAPTURES: the fifth pass's captures (their trims are those the stage-d files were trained at);
#   FIFTH_RUN: the fifth pass's run with its stages a and d (runs/p5/state.tar.xz).
# Then `install.sh RUN/x 2` (RUN/x: p1 the fifth pass's stage a, p2 stage e).
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
fifth=$(realpath "$3")
workers=${4:-18}
here=$(dirname "$(realpath "$0")")
train="$(realpath "$here/../../trainer/train.py")"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" e

export -f train_stage
export run train fifth KORVEX_AMPFORGE
for v in amp bamp ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do printf "%s0%d\n" $v $p; done; done \
  | xargs -P "$workers" -I{} bash -c 'train_stage e {} --init-own "$fifth/d/out" --steps 1500 --lr 5e-4 \
      --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05'

mkdir -p "$run/x"
ln -sfn "$fifth/a" "$run/x/p1"
ln -sfn ../e "$run/x/p2"
