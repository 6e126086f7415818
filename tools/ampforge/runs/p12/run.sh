#!/usr/bin/env bash
# The twelfth pass: room under the set's ESR median, and the files it had no room for.
#   a: the files that set the median (ampb01-04 just under it, bamp01 and bamp02 just over it), 2000
#      steps at 3e-4 from their installed files on their ninth-pass loss, for ESR alone; bamp02 also from
#      the eleventh pass's k file (all four THD cases, ESR 0.0128) at 2e-4 with its THD term;
#   b: ampb07 from the eleventh pass's n file (all four THD cases, ESR 0.0091), 1000 steps at 2e-4 on n's loss;
#   c: profile 9 against aliasing where the worst ESR leaves room: bamp09 (0.0185) 1500 steps at 5e-4 with
#      the treble alias term at 10 from 6 kHz; ampb09 1500 more steps on the tenth pass's h loss;
#   d: amp03 from the eleventh pass's i file (three THD cases, ESR 0.0159), 2500 steps at 5e-4 on i's loss;
#      amp06 from its installed file at THD weight 2;
#   e, f, h: profile 9 in rounds from c's or the installed files (treble alias weight and emphasis varied),
#      each measured in the rig;
#   g, i, j, k: a's, b's and d's files further at 2e-4, 1.5e-4, 1e-4 (each round lowers the ESR), and
#      ampb04, ampb05 and bampb07 in j and k.
# Usage: [INSTALL=N] run.sh CAPTURES RUN P11 [WORKERS]   (N: the install layout it makes, below)
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of all 36 models with this tree;
#   P11: the eleventh pass's state (runs/p11/state.tar.xz unpacked).
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
p11=$(realpath "$3")
workers=${4:-13}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
# The installed set's layout, for the install below (the earlier passes' layouts are not kept).
[ -d "$run/before/p2" ] || /usr/bin/python3 "$here/layout.py" "$captures" "$run/before"
[ -e "$run/capture-trims.h" ] || cp "$root/tools/ampforge/ModelTrims.h" "$run/capture-trims.h"  # the captures' trims
link_stage "$captures" "$run" a a2 b c d e1 e2 e3 e4 e5 e6 f1 f2 f3 g h1 h2 i j k l

# A folder holding one earlier stage file, for --init-own.
from() { mkdir -p "$run/from/$1"; ln -sfn "$p11/$1/out/$2.nam" "$run/from/$1/$2.nam"; echo "$run/from/$1"; }
own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
nloss="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 10 --treble-emphasis-hz 8000 \
  --balance-weight 0.05 --thd-weight 1.0"  # the eleventh pass's n
alias9="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05"
# Profile 9's losses: bamp09's treble alias term at 10 or 30 from 6 kHz, ampb09's at 1 from 4 kHz or 2 from 5.
bamp10="$alias9 --thd-weight 0.3 --treble-alias-weight 10 --treble-emphasis-hz 6000"
bamp30="$alias9 --thd-weight 0.3 --treble-alias-weight 30 --treble-emphasis-hz 6000"
ampb1="$alias9 --thd-weight 0.05 --treble-alias-weight 1.0 --treble-emphasis-hz 4000"
ampb2="$alias9 --thd-weight 0.05 --treble-alias-weight 2.0 --treble-emphasis-hz 5000"
scratch="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --thd-weight 0.3 --treble-alias-weight 10"
stage() { # stage MODEL
  local m=$1 # bamp02-p11k: bamp02 from the eleventh pass's k file
  case $m in
    ampb0[1-4]) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 0.05 ;;
    bamp0[12]) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp02-p11k) train_stage a2 bamp02 --init-own "$(from k bamp02)" --head-refit --steps 2000 --lr 2e-4 $own --thd-weight 1.0 \
      --treble-emphasis-hz 6000 ;;
    ampb07) train_stage b "$m" --init-own "$(from n ampb07)" --head-refit --steps 1000 --lr 2e-4 $nloss ;;
    bamp09) train_stage c "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 --tone-weight 0.1 \
      --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --thd-weight 0.3 --treble-alias-weight 10 \
      --treble-emphasis-hz 6000 ;;
    ampb09) train_stage c "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 --tone-weight 0.1 \
      --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --thd-weight 0.05 --treble-alias-weight 1.0 \
      --treble-emphasis-hz 4000 ;;
    amp03) train_stage d "$m" --init-own "$(from i amp03)" --steps 2500 --lr 5e-4 $scratch ;;
    # e: profile 9 again, from c's files or the installed ones.
    bamp09-e1) train_stage e1 bamp09 --init-own "$run/c/out" --steps 1500 --lr 3e-4 $bamp10 ;;
    bamp09-e2) train_stage e2 bamp09 --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $bamp30 ;;
    bamp09-e3) train_stage e3 bamp09 --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 \
      ${alias9/--alias-weight 40/--alias-weight 80} --thd-weight 0.3 --treble-alias-weight 10 ;;
    ampb09-e1) train_stage e1 ampb09 --init-own "$run/c/out" --steps 1500 --lr 3e-4 $ampb1 ;;
    ampb09-e4) train_stage e4 ampb09 --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $ampb2 ;;
    bampb09-e5) train_stage e5 bampb09 --init-own "$legacy" --head-refit --steps 1000 --lr 3e-4 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 ;;
    bampb09-e6) train_stage e6 bampb09 --init-own "$legacy" --head-refit --steps 1000 --lr 3e-4 $bamp10 ;;
    # f: e1's and e5's files further.
    bamp09-f1) train_stage f1 bamp09 --init-own "$run/e1/out" --steps 1500 --lr 3e-4 $bamp10 ;;
    bamp09-f2) train_stage f2 bamp09 --init-own "$run/e1/out" --steps 1500 --lr 3e-4 $bamp30 ;;
    ampb09-f1) train_stage f1 ampb09 --init-own "$run/e1/out" --steps 1500 --lr 3e-4 $ampb1 ;;
    ampb09-f2) train_stage f2 ampb09 --init-own "$run/e1/out" --steps 1500 --lr 3e-4 $ampb2 ;;
    bampb09-f1) train_stage f1 bampb09 --init-own "$run/e5/out" --steps 1000 --lr 3e-4 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 ;;
    bampb09-f3) train_stage f3 bampb09 --init-own "$run/e5/out" --steps 1000 --lr 3e-4 \
      ${alias9/--alias-weight 40/--alias-weight 80} --thd-weight 0.3 --treble-alias-weight 10 ;;
    # h: f's files further at 2e-4.
    bamp09-h1) train_stage h1 bamp09 --init-own "$run/f2/out" --steps 1000 --lr 2e-4 $bamp30 ;;
    ampb09-h1) train_stage h1 ampb09 --init-own "$run/f2/out" --steps 1000 --lr 2e-4 $ampb2 ;;
    ampb09-h2) train_stage h2 ampb09 --init-own "$run/f1/out" --steps 1000 --lr 2e-4 $ampb2 ;;
    # i: the files whose ESR fell with each run, further at 1.5e-4 on the same losses.
    ampb01-i) train_stage i ampb01 --init-own "$run/g/out" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.05 ;;
    ampb03-i) train_stage i ampb03 --init-own "$run/a/out" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.05 ;;
    bamp02-i) train_stage i bamp02 --init-own "$run/g/out" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    ampb07-i) train_stage i ampb07 --init-own "$run/g/out" --steps 3000 --lr 1.5e-4 $nloss ;;
    amp03-i) train_stage i amp03 --init-own "$run/g/out" --steps 3000 --lr 2e-4 $scratch ;;
    ampb09-i) train_stage i ampb09 --init-own "$run/h2/out" --steps 1500 --lr 2e-4 $alias9 --thd-weight 0.05 \
      --treble-alias-weight 4.0 --treble-emphasis-hz 5000 ;;
    bamp09-i) train_stage i bamp09 --init-own "$run/h1/out" --steps 1500 --lr 2e-4 $bamp30 ;;
    # j: after the second install, i's files and two of the eleventh pass's further.
    ampb07-j) train_stage j ampb07 --init-own "$run/i/out" --steps 3000 --lr 1e-4 $nloss ;;
    amp03-j) train_stage j amp03 --init-own "$run/i/out" --steps 3000 --lr 2e-4 $scratch ;;
    ampb04-j) train_stage j ampb04 --init-own "$run/g/out" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.05 ;;
    ampb05-j) train_stage j ampb05 --init-own "$(from l ampb05)" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.5 ;;
    bampb07-j) train_stage j bampb07 --init-own "$(from l bampb07)" --steps 1500 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    # k: after the second install, the nearest further.
    ampb07-k) train_stage k ampb07 --init-own "$run/j/out" --steps 3000 --lr 1e-4 $nloss ;;
    bamp02-k) train_stage k bamp02 --init-own "$run/i/out" --steps 3000 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    ampb05-k) train_stage k ampb05 --init-own "$run/j/out" --steps 1500 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 ;;
    # l: after the third install, ampb05 (three cases at 0.0096) and amp03 further.
    ampb05-l) train_stage l ampb05 --init-own "$run/k/out" --steps 3000 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 ;;
    amp03-l) train_stage l amp03 --init-own "$run/j/out" --steps 3000 --lr 2e-4 $scratch ;;
    # g: a's, b's and d's files further, at 2e-4 on the same losses.
    ampb0[134]-g) train_stage g "${m%-g}" --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 0.05 ;;
    bamp02-g) train_stage g bamp02 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    ampb07-g) train_stage g ampb07 --init-own "$run/b/out" --steps 2000 --lr 2e-4 $nloss ;;
    amp03-g) train_stage g amp03 --init-own "$run/d/out" --steps 2000 --lr 2e-4 $scratch ;;
    amp06) train_stage d "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 5e-4 $own --thd-weight 2.0 ;;
  esac
}
export -f stage train_stage from
export run p11 train legacy own scratch alias9 nloss bamp10 bamp30 ampb1 ampb2 KORVEX_AMPFORGE
printf "%s\n" ampb01 ampb02 ampb03 ampb04 bamp01 bamp02 bamp02-p11k ampb07 bamp09 ampb09 amp03 amp06 \
  | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" bamp09-e1 bamp09-e2 bamp09-e3 ampb09-e1 ampb09-e4 bampb09-e5 bampb09-e6 \
  | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" bamp09-f1 bamp09-f2 ampb09-f1 ampb09-f2 bampb09-f1 bampb09-f3 ampb01-g ampb03-g ampb04-g bamp02-g ampb07-g \
  amp03-g | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" bamp09-h1 ampb09-h1 ampb09-h2 | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" ampb01-i ampb03-i bamp02-i ampb07-i amp03-i ampb09-i bamp09-i | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" ampb07-j amp03-j ampb04-j ampb05-j bampb07-j | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" ampb07-k bamp02-k ampb05-k | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" ampb05-l amp03-l | xargs -P "$workers" -I{} bash -c 'stage {}'

# Four installs, each on the one before: ampb09 and bamp09 (h2, h1: the most alias figures the goal
# needs in the rig at held ESR); ampb01 and bamp02 from i, where they play more THD cases within 1.5x and
# ampb01's ESR falls below ampb04's, which becomes the 18th file, for a median of 0.0097; ampb07 and
# bamp02 from k, bamp02 lowering the 19th so that ampb07 (all four cases) fits; ampb05 from l (two cases,
# one before) under ampb07's ESR.
case ${INSTALL:-1} in
  1) layout "$run/x" "$run/before/p2" h2 ampb09 h1 bamp09 ;;
  2) layout "$run/x2" "$run/x/p2" i ampb01 i bamp02 ;;
  3) layout "$run/x3" "$run/x2/p2" k ampb07 k bamp02
     # Their captures' trims (the eleventh pass's) are 1.3 and 2.3 dB off the second install's.
     /usr/bin/python3 "$here/match_trims.py" "$run/x3/p2" "$run/capture-trims.h" ampb07 bamp02 ;;
  4) layout "$run/x4" "$run/x3/p2" l ampb05
     /usr/bin/python3 "$here/match_trims.py" "$run/x4/p2" "$run/capture-trims.h" ampb05 ;;
esac
