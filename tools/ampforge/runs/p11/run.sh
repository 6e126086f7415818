#!/usr/bin/env bash
# The eleventh pass.
#   i: the cleanest profiles from scratch, from a network whose biases start spread about rest
#      (trainer/spread_init.py --bias 0.3 --seed 11) so that a quiet sine no longer crosses most units'
#      kinks: amp01-06 and ampb01-05, 4000 steps at 2e-3 on the ninth pass's loss (tones, steady-sine
#      aliasing, treble balance, THD 0.3) with the treble alias term at weight 10 (the pilots aliased
#      10-12 dB more than the installed files at 10 kHz at weight 2.5);
#   j: amp01 and amp02 from their i files, 1500 more steps at 5e-4 with the treble aliases weighted from
#      8 kHz (the other i files were far over the ESR the set can afford, and their j was stopped);
#   k: the profiles whose 110 Hz sines still missed, from their installed files with the head refitted,
#      1500 steps at 5e-4 on their family's ninth-pass loss with the THD term at weight 1;
#   l: likewise for the rest, THD 1 (bamp03 2, bampb05-07 0.5, which went over the worst ESR at 1);
#   j2: amp02 from its j file, 1000 steps at 3e-4 with THD 1 (two 110 Hz cases at 1.50-1.54x);
#   n: amp05 from l, ampb07 from k, bampb07 from l, 600 steps at 3e-4 with the treble alias term at 10
#      from 8 kHz (their own aliasing was 3.3-4.4 dB above the installed files' at 5-10 kHz).
# Usage: run.sh CAPTURES RUN [WORKERS]
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of all 36 models with this tree.
# Then runs/p4/measure.py on the installed files and each stage, merge.py, runs/p9/pick.py.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
workers=${3:-13}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" i j k l j2 n
[ -e "$run/spread.nam" ] || /usr/bin/python3 "$root/tools/ampforge/trainer/spread_init.py" "$run/spread.nam" --bias 0.3 --seed 11

scratch="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --thd-weight 0.3 --treble-alias-weight 10"
own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
stage() { # stage MODEL: its stages in turn
  local m=$1 thd=1.0 extra=()
  case $m in
    amp0[1-6] | ampb0[1-5]) train_stage i "$m" --init "$run/spread.nam" --first-steps 4000 --lr 2e-3 $scratch ;;
  esac
  case $m in
    amp0[12]) train_stage j "$m" --init-own "$run/i/out" --steps 1500 --lr 5e-4 $scratch --treble-emphasis-hz 8000 ;;
  esac
  case $m in
    amp02) train_stage j2 "$m" --init-own "$run/j/out" --steps 1000 --lr 3e-4 ${scratch/--thd-weight 0.3/--thd-weight 1.0} \
      --treble-emphasis-hz 8000 ;;
  esac
  case $m in
    bamp0*) extra=(--treble-emphasis-hz 6000) ;;
  esac
  case $m in
    amp0[12]) return ;;
    bamp02 | ampb07 | bampb03) train_stage k "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $own --thd-weight 1.0 "${extra[@]}" ;;
    bampb0[5-7]) train_stage k "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $own --thd-weight 1.0
      thd=0.5 ;;
    bamp03) train_stage k "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $own --thd-weight 1.0 "${extra[@]}"
      thd=2.0 ;;
  esac
  case $m in
    amp0[3-6] | ampb0[1-5] | bamp03 | bampb0[5-7])
      train_stage l "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $own --thd-weight "$thd" "${extra[@]}" ;;
  esac
  local from=
  case $m in
    amp05 | bampb07) from=l ;;
    ampb07) from=k ;;
  esac
  if [ -n "$from" ]; then
    mkdir -p "$run/n/from"
    ln -sfn "$run/$from/out/$m.nam" "$run/n/from/$m.nam"
    train_stage n "$m" --init-own "$run/n/from" --steps 600 --lr 3e-4 --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 --balance-weight 0.05 --thd-weight "$thd"
  fi
}
export -f stage train_stage
export run train legacy scratch own KORVEX_AMPFORGE
printf "%s\n" amp01 amp02 amp03 amp04 amp05 amp06 ampb01 ampb02 ampb03 ampb04 ampb05 ampb07 bamp02 bamp03 \
  bampb03 bampb05 bampb06 bampb07 | xargs -P "$workers" -I{} bash -c 'stage {}'
