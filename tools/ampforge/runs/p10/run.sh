#!/usr/bin/env bash
# The tenth pass: profile 9's boosted models with the treble alias term where the ninth pass's rig still
# aliased (without a cabinet at 5 kHz; with cabinet 1 at 5 and 7 kHz).
#   h: ampb09 from its installed file with its head refitted, 1500 steps at 5e-4 on the ninth pass's ampb
#      loss with the treble alias term at weight 1 and its aliases weighted from 4 kHz (--treble-emphasis-hz);
#      bampb09 likewise, 1000 steps on the ninth pass's bampb loss with the treble alias term at weight 10;
#   h2: bampb09 from its h file, 1000 more steps without the refit.
# Usage: run.sh CAPTURES RUN NINTH_RUN
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of ampb09 and bampb09 with this
#   tree (the installed trims); NINTH_RUN: the ninth pass's run, whose figures the other files keep.
# Then `install.sh RUN/x 2`.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
ninth=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" h h2
export run train KORVEX_AMPFORGE

loss=(--lr 5e-4 --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05)
train_stage h ampb09 --init-own "$legacy" --head-refit --steps 1500 "${loss[@]}" --thd-weight 0.05 \
  --treble-alias-weight 1.0 --treble-emphasis-hz 4000 &
train_stage h bampb09 --init-own "$legacy" --head-refit --steps 1000 "${loss[@]}" --thd-weight 0.3 \
  --treble-alias-weight 10 &
wait
train_stage h2 bampb09 --init-own "$run/h/out" --steps 1000 "${loss[@]}" --thd-weight 0.3 --treble-alias-weight 10

# install.sh's layout: every other model keeps its installed file and the ninth pass's figures.
mkdir -p "$run/x"
ln -sfn "$(readlink -f "$ninth/x/p1")" "$run/x/p1"
for v in amp bamp ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do
  keep_installed "$ninth/x/p2" "$run/x/p2" "${v}0$p"
done; done
link_model "$run/h" "$run/x/p2" ampb09
link_model "$run/h2" "$run/x/p2" bampb09
