#!/usr/bin/env bash
# The eighth pass: the boosted variants' capture point moved where the seventh pass's rig missed.
# ReferenceAmp.cpp's voicing network: boost's 10 kHz section -11.45 -> -15.45 dB (its rig kept 10 kHz at
# -11.9 ... -14.4 dB re 1 kHz) and bank + boost's low shelf 0.18 -> -2.32 dB (100-125 Hz at +6.0 ... +7.6 on
# its first three profiles).
#   e: every ampb and bampb model from its installed file with its head refitted, 1000 steps at 5e-4 with
#      the seventh pass's stage-e loss, on captures through the new network;
#   e2: every ampb model from its e file, 1000 more steps at 5e-4 without the refit (after e, ampb01's
#      ESR was 1.15x its installed file's).
# Usage: run.sh CAPTURES RUN SEVENTH_RUN [WORKERS]
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of ampb01-09 and bampb01-09
#   with this tree (the capture trims are the installed ones, so the installed files match them);
#   SEVENTH_RUN: the seventh pass's run (runs/p7/state.tar.xz), whose amp and bamp files stay.
# Then `install.sh RUN/x 2`.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
seventh=$(realpath "$3")
workers=${4:-18}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" e e2

stage() { # stage TO MODEL ARGS...: the seventh pass's stage-e loss, 1000 steps
  train_stage "$@" --steps 1000 --lr 5e-4 --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 \
    --treble-alias-weight 2.5 --balance-weight 0.05
}
export -f stage train_stage
export run train root KORVEX_AMPFORGE
for v in ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do printf "%s0%d\n" $v $p; done; done \
  | xargs -P "$workers" -I{} bash -c 'stage e {} --init-own "$root/resources/assets/main/legacy" --head-refit'
for p in 1 2 3 4 5 6 7 8 9; do echo "ampb0$p"; done \
  | xargs -P "$workers" -I{} bash -c 'stage e2 {} --init-own "$run/e/out"'

# install.sh's layout: amp and bamp keep their installed files and the seventh pass's figures.
mkdir -p "$run/x"
ln -sfn "$(readlink -f "$seventh/y/p1")" "$run/x/p1"
for p in 1 2 3 4 5 6 7 8 9; do
  link_model "$run/e2" "$run/x/p2" "ampb0$p"
  link_model "$run/e" "$run/x/p2" "bampb0$p"
  for v in amp bamp; do keep_installed "$seventh/ef" "$run/x/p2" "${v}0$p"; done
done
