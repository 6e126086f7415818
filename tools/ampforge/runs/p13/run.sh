#!/usr/bin/env bash
# The thirteenth pass: the twelfth pass's nearest files further, and the room the set's ESR leaves.
#   The median is the mean of the 18th and 19th files (ampb07 0.0089, bamp02 0.0105): the files under
#   ampb07 may rise to it, one to 0.0094; the bampb files sit over the median and may rise to the worst
#   bound (0.02).
#   a: p12's files further on their losses: ampb05 (k: three THD cases at 0.0096), ampb03 (a: three at
#      0.0107, the THD term raised to keep them), amp03 (l: three at 0.0110), bamp02 (k, the 19th),
#      ampb04 (j), bampb07 (j: four at 0.0250); from the installed files with the THD term raised: amp02,
#      amp04 and amp06 (and the quiet term), ampb02, bampb06; ampb09 with the treble aliases weighted
#      from 6.5 kHz (cabinet 1 at 7 kHz is 0.6 dB short);
#   b: amp03 from its installed file (0.0021) with the THD and quiet terms;
#   c to i: the rounds that followed, each described where it is defined below.
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] run.sh CAPTURES RUN P12 [WORKERS]
#   CAPTURES: the twelfth pass's captures (`ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render`
#   at the eleventh pass's trims); P12: the twelfth pass's state (runs/p12/state.tar.xz unpacked), whose
#   capture-trims.h and last install layout (x4, made by its run.sh with INSTALL=1 to 4) this pass uses.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
p12=$(realpath "$3")
workers=${4:-13}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p12/capture-trims.h" "$run/capture-trims.h"
link_stage "$captures" "$run" a b c c2 d d2 e f f2 g1 g2 g3 h i

from() { mkdir -p "$run/from/$1"; ln -sfn "$p12/$1/out/$2.nam" "$run/from/$1/$2.nam"; echo "$run/from/$1"; }
own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
alias9="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05"
scratch="$alias9 --thd-weight 0.3 --treble-alias-weight 10"
quiet="--quiet-weight 0.3 --quiet-db -30"
stage() { # stage MODEL[-STAGE]
  local m=$1
  case $m in
    ampb05) train_stage a "$m" --init-own "$(from k ampb05)" --steps 3000 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 ;;
    ampb03) train_stage a "$m" --init-own "$(from a ampb03)" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.3 ;;
    amp03) train_stage a "$m" --init-own "$(from l amp03)" --steps 3000 --lr 2e-4 $scratch ;;
    bamp02) train_stage a "$m" --init-own "$(from k bamp02)" --steps 3000 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    ampb04) train_stage a "$m" --init-own "$(from j ampb04)" --steps 3000 --lr 1.5e-4 $own --thd-weight 0.5 ;;
    bampb07) train_stage a "$m" --init-own "$(from j bampb07)" --steps 3000 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    amp02) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 2.0 ;;
    amp04) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 3.0 $quiet ;;
    amp06) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 5.0 ;;
    ampb02) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 1.0 ;;
    bampb06) train_stage a "$m" --init-own "$legacy" --head-refit --steps 2000 --lr 2e-4 $alias9 --thd-weight 1.0 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    ampb09) train_stage a "$m" --init-own "$legacy" --head-refit --steps 1500 --lr 2e-4 $alias9 --thd-weight 0.05 \
      --treble-alias-weight 3.0 --treble-emphasis-hz 6500 ;;
    # c: a's nearest further: amp03 (three cases at 0.0104) for ESR, or with the THD term at 1 for 110 Hz
    #    -12 dBFS; amp02, amp04, amp06 and ampb02 with the THD and quiet terms raised; bampb06 and bampb07
    #    (all four cases at 0.031 and 0.029) with the THD term lowered, for ESR.
    amp03-c) train_stage c amp03 --init-own "$run/a/out" --steps 3000 --lr 1.5e-4 $scratch ;;
    amp03-c2) train_stage c2 amp03 --init-own "$run/a/out" --steps 3000 --lr 1.5e-4 ${scratch/--thd-weight 0.3/--thd-weight 1.0} ;;
    amp02-c) train_stage c amp02 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 6.0 $quiet ;;
    amp04-c) train_stage c amp04 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 6.0 \
      ${quiet/0.3/0.6} ;;
    amp06-c) train_stage c amp06 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 10.0 \
      ${quiet/0.3/0.5} ;;
    ampb02-c) train_stage c ampb02 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 3.0 ;;
    bampb0[67]-c) train_stage c "${m%-c}" --init-own "$run/a/out" --steps 3000 --lr 1e-4 $alias9 --thd-weight 0.2 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    # d: amp03 (c: three cases at 0.0100) and bamp02 (a: the 19th, 0.0104) further, for ESR.
    amp03-d) train_stage d amp03 --init-own "$run/c/out" --steps 3000 --lr 1e-4 $scratch ;;
    amp03-d2) train_stage d2 amp03 --init-own "$run/c/out" --steps 3000 --lr 1e-4 ${scratch/--tone-weight 0.1/--tone-weight 0.05} ;;
    bamp02-d) train_stage d bamp02 --init-own "$run/a/out" --steps 3000 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    # e: d's amp03 and bamp02 further.
    amp03-e) train_stage e amp03 --init-own "$run/d2/out" --steps 3000 --lr 1e-4 ${scratch/--tone-weight 0.1/--tone-weight 0.05} ;;
    bamp02-e) train_stage e bamp02 --init-own "$run/d/out" --steps 3000 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    # f: the THD and quiet terms raised further on amp04 (c: 110 Hz -30 dBFS at 2.3x), amp02, ampb02 and
    #    ampb04, with the treble alias term up to hold their own aliasing.
    amp04-f) train_stage f amp04 --init-own "$run/c/out" --steps 2000 --lr 2e-4 ${own/--treble-alias-weight 2.5/--treble-alias-weight 5} \
      --thd-weight 10.0 ${quiet/0.3/1.0} ;;
    amp04-f2) train_stage f2 amp04 --init-own "$legacy" --head-refit --steps 3000 --lr 3e-4 \
      ${own/--treble-alias-weight 2.5/--treble-alias-weight 5} --thd-weight 10.0 ${quiet/0.3/1.0} ;;
    amp02-f) train_stage f amp02 --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $alias9 --treble-alias-weight 10 \
      --thd-weight 6.0 $quiet ;;
    ampb02-f) train_stage f ampb02 --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 5.0 $quiet ;;
    ampb04-f) train_stage f ampb04 --init-own "$run/a/out" --steps 2000 --lr 2e-4 $own --thd-weight 2.0 ;;
    # g: ampb09 (cabinet 1 at 7 kHz 0.6 dB short) with the treble aliases weighted from 7 kHz.
    ampb09-g1) train_stage g1 ampb09 --init-own "$legacy" --head-refit --steps 2000 --lr 1e-4 $alias9 --thd-weight 0.05 \
      --treble-alias-weight 3.0 --treble-emphasis-hz 7000 ;;
    ampb09-g2) train_stage g2 ampb09 --init-own "$legacy" --head-refit --steps 2000 --lr 1.5e-4 $alias9 --thd-weight 0.05 \
      --treble-alias-weight 6.0 --treble-emphasis-hz 7000 ;;
    ampb09-g3) train_stage g3 ampb09 --init-own "$legacy" --head-refit --steps 2000 --lr 1e-4 \
      ${alias9/--alias-weight 40/--alias-weight 80} --thd-weight 0.05 --treble-alias-weight 3.0 --treble-emphasis-hz 7000 ;;
    # h (after the install): amp04 from c and amp02 from its file, the THD and quiet terms high and the
    #    treble alias term at 10 to hold their own aliasing.
    amp04-h) train_stage h amp04 --init-own "$run/c/out" --steps 2000 --lr 2e-4 $alias9 --treble-alias-weight 10 \
      --thd-weight 10.0 ${quiet/0.3/1.0} ;;
    amp02-h) train_stage h amp02 --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 \
      ${alias9/--alias-weight 40/--alias-weight 80} --treble-alias-weight 10 --thd-weight 4.0 ${quiet/0.3/1.0} ;;
    # i: h's amp02 (three cases, 5.8 dB more own aliasing at 7 kHz) with the treble alias term at 30 from 6 kHz.
    amp02-i) train_stage i amp02 --init-own "$run/h/out" --steps 2000 --lr 1.5e-4 \
      ${alias9/--alias-weight 40/--alias-weight 80} --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 4.0 \
      ${quiet/0.3/1.0} ;;
    amp03-b) train_stage b amp03 --init-own "$legacy" --head-refit --steps 2000 --lr 3e-4 $own --thd-weight 3.0 $quiet ;;
  esac
}
export -f stage train_stage from
export run p12 train legacy own alias9 scratch quiet KORVEX_AMPFORGE
printf "%s\n" ampb05 ampb03 amp03 bamp02 ampb04 bampb07 amp02 amp04 amp06 ampb02 bampb06 ampb09 amp03-b \
  | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp03-c amp03-c2 amp02-c amp04-c amp06-c ampb02-c bampb06-c bampb07-c | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp03-d amp03-d2 bamp02-d | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp03-e bamp02-e | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp04-f amp04-f2 amp02-f ampb02-f ampb04-f | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" ampb09-g1 ampb09-g2 ampb09-g3 | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp04-h amp02-h | xargs -P "$workers" -I{} bash -c 'stage {}'
printf "%s\n" amp02-i | xargs -P "$workers" -I{} bash -c 'stage {}'

# The installs (`install.sh LAYOUT 2`). The first, on the twelfth pass's last: amp06 from c (all four THD cases, three
# before), amp03 from e (three, two before) under the 19th, bamp02 from e lowering the 19th. All three
# brought from the captures' trims to the installed ones first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p12/x4/p2" c amp06 e amp03 e bamp02
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" amp06 amp03 bamp02 ;;
  # On the first: amp02 from i (three cases, two before; less own aliasing than its file on three tones).
  2) layout "$run/x2" "$run/x/p2" i amp02
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x2/p2" "$run/capture-trims.h" amp02 ;;
  # On the second: ampb05 from the twelfth pass's k (three cases, two before, at 0.0096): with amp03 as the
  # 18th and bamp02 at 0.0102 it fits under the median, and its own aliasing is within 2 dB of l's.
  3) ln -sfn "$p12/k" "$run/p12-k"
     layout "$run/x3" "$run/x2/p2" p12-k ampb05
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x3/p2" "$run/capture-trims.h" ampb05 ;;
esac
