#!/usr/bin/env bash
# The ninth pass: steady sines' harmonic level (--thd-weight) and, for the clean profiles, the units'
# kinks kept off a quiet sine's swing near rest (--quiet-weight), on the seventh pass's stage-e loss.
#   g: every model from its installed file with its head refitted, at 5e-4:
#      amp01-05  1500 steps, THD 0.3, quiet 0.3 at -24 dBFS (the amplifier is under 0.5 % THD at -30 dBFS);
#      amp06-09, bamp, bampb  1500 steps, THD 0.3;
#      ampb  2500 steps, THD 0.05 (the set's median ESR sits on ampb's);
#      bamp with the seventh pass's stage-f treble emphasis (6 kHz).
# Usage: run.sh CAPTURES RUN [WORKERS]
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of all 36 models with this tree
#   (the installed trims, so the installed files match them).
# Then pick.py chooses each model's file and writes RUN/x for `install.sh RUN/x 2`.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
workers=${3:-15}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" g

stage() { # stage MODEL: its family's loss
  local m=$1 steps=1500 extra=(--thd-weight 0.3)
  case $m in
    amp0[1-5]) extra+=(--quiet-weight 0.3 --quiet-db -24) ;;
    ampb*) steps=2500 extra=(--thd-weight 0.05) ;;
    bampb*) ;;
    bamp*) extra+=(--treble-emphasis-hz 6000) ;;
  esac
  train_stage g "$m" --init-own "$root/resources/assets/main/legacy" --head-refit --steps "$steps" --lr 5e-4 \
    --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05 \
    "${extra[@]}"
}
export -f stage train_stage
export run train root KORVEX_AMPFORGE
for v in ampb amp bamp bampb; do for p in 1 2 3 4 5 6 7 8 9; do printf "%s0%d\n" $v $p; done; done \
  | xargs -P "$workers" -I{} bash -c 'stage {}'
