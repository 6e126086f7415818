#!/usr/bin/env bash
# The sixteenth pass: long runs. The fifteenth pass's bamp03 fell from ESR 0.0133 to 0.0100 over 8000 more
#   steps on its own loss, where a round of 2500 had levelled off; most files got 800-2500 steps.
#   a: 8000 steps from the installed files (no head refit, so the ESR starts where it is):
#      bampb06 and bampb07 (110 Hz -12 dBFS at 2.0x and 2.4x, ESR 0.018 and 0.016 of 0.02) with the bass
#      quiet term at -12 dBFS, weight 0.3 (a1) or 0.1 (a2); bampb09 (0.0194) on its own loss (a1) or with
#      the fourteenth pass's chain alias term at 2 (a2) for the cabinet figures; bamp09 (0.0191) on its own
#      loss; bamp01 and bamp04 (0.0116, 0.0135) and amp03 (0.0104) for ESR alone, to make room under the
#      median; ampb01-04 with the bass quiet term at -12 dBFS, weight 0.3, on their own losses.
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] [STAGES="MODEL-STAGE ..."] run.sh CAP12 RUN P14 P15 [WORKERS]
#   CAP12: the twelfth pass's captures; P14, P15: those passes' states (state.tar.xz unpacked); the
#   fifteenth's capture-trims.h and install layout (x) are this pass's start, the fourteenth's chain
#   responses its chain term's.
set -euo pipefail
cap12=$(realpath "$1")
run=$(realpath -m "$2")
p14=$(realpath "$3")
p15=$(realpath "$4")
workers=${5:-14}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p15/capture-trims.h" "$run/capture-trims.h"
link_stage "$cap12" "$run" a1 a2 b1 b2 c1 c2 d1 d2 e1 e2 e3 e4

own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
alias9="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05"
scratch="--tone-weight 0.05 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --treble-alias-weight 10"
bass="--quiet-db -12 --quiet-max-hz 200"
long="--steps 8000"
stage() { # stage MODEL-STAGE
  case $1 in
    bampb0[67]-a[12]) w=0.3; [ "${1#*-}" = a2 ] && w=0.1
      train_stage "${1#*-}" "${1%-*}" --init-own "$legacy" $long --lr 5e-5 $alias9 --thd-weight 0.3 \
        --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight $w $bass ;;
    bampb09-a1) train_stage a1 bampb09 --init-own "$legacy" $long --lr 5e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 ;;
    bampb09-a2) train_stage a2 bampb09 --init-own "$legacy" $long --lr 5e-5 $alias9 --thd-weight 0.3 \
      --chain-response "$p14/chain/bampb-9-cab1.json" --chain-alias-weight 2 ;;
    bamp09-a1) train_stage a1 bamp09 --init-own "$legacy" $long --lr 5e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 ;;
    bamp01-a1) train_stage a1 bamp01 --init-own "$legacy" $long --lr 7e-5 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp04-a1) train_stage a1 bamp04 --init-own "$legacy" $long --lr 7e-5 $own --thd-weight 1.0 ;;
    amp03-a1) train_stage a1 amp03 --init-own "$legacy" $long --lr 3e-5 $scratch --thd-weight 0.3 ;;
    ampb0[1234]-a1) train_stage a1 "${1%-a1}" --init-own "$legacy" $long --lr 5e-5 $own --thd-weight 1.0 \
      --quiet-weight 0.3 $bass ;;
    # b: a1's amp03 (all four cases at 0.0096) leaves one file room over the median, a file under it two:
    #    a1's bamp01 (0.0106) and bamp04 (0.0120) further; ampb02 (the fifteenth pass's a1: three cases at
    #    0.0143) and a1's ampb03 (two at 0.0157) further on these captures; a2's bampb06 and bampb07 (all
    #    four cases at 0.029-0.030) further without the quiet term, or from the installed files with it at
    #    0.03.
    bamp01-b1) train_stage b1 bamp01 --init-own "$run/a1/out" --steps 5000 --lr 5e-5 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp04-b1) train_stage b1 bamp04 --init-own "$run/a1/out" --steps 5000 --lr 5e-5 $own --thd-weight 1.0 ;;
    ampb02-b1) train_stage b1 ampb02 --init-own "$(from "$p15" a1 ampb02)" --steps 4000 --lr 3e-5 $own --thd-weight 1.0 ;;
    ampb03-b1) train_stage b1 ampb03 --init-own "$run/a1/out" --steps 4000 --lr 3e-5 $own --thd-weight 1.0 \
      --quiet-weight 0.3 $bass ;;
    bampb0[67]-b1) train_stage b1 "${1%-b1}" --init-own "$run/a2/out" --steps 4000 --lr 3e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    bampb0[67]-b2) train_stage b2 "${1%-b2}" --init-own "$legacy" --steps 5000 --lr 5e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight 0.03 $bass ;;
    # c: the one file the median leaves room to rise over it, with the bass quiet term heavier: b1's
    #    ampb02 (110 Hz -12 dBFS at 3.5x) at weight 0.5 or 1, a1's ampb04 (8.9 % against 3.4) and b1's
    #    ampb03 (6.7 % against 1.2) at 1, and ampb01 from its installed file at 1.
    ampb02-c[12]) w=1.0; [ "${1#*-}" = c2 ] && w=0.5
      train_stage "${1#*-}" ampb02 --init-own "$run/b1/out" --steps 4000 --lr 3e-5 $own --thd-weight 1.0 \
        --quiet-weight $w $bass ;;
    ampb04-c1) train_stage c1 ampb04 --init-own "$run/a1/out" --steps 4000 --lr 3e-5 $own --thd-weight 1.0 \
      --quiet-weight 1.0 $bass ;;
    ampb03-c1) train_stage c1 ampb03 --init-own "$run/b1/out" --steps 4000 --lr 3e-5 $own --thd-weight 1.0 \
      --quiet-weight 1.0 $bass ;;
    ampb01-c1) train_stage c1 ampb01 --init-own "$legacy" --steps 4000 --lr 5e-5 $own --thd-weight 1.0 \
      --quiet-weight 1.0 $bass ;;
    # d: why bampb06 and bampb07's ESR rises in every stage: their loss with the THD term at 0.1 (d1), or
    #    without it (d2), 4000 steps from the installed files.
    bampb0[67]-d[12]) t=0.1; [ "${1#*-}" = d2 ] && t=0
      train_stage "${1#*-}" "${1%-*}" --init-own "$legacy" --steps 4000 --lr 5e-5 $alias9 --thd-weight $t \
        --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    # e: d2's rise without the THD term (0.0184 on these captures before, 0.025 after) points at the alias
    #    terms: the eleventh pass's loss for these files (the alias term at 40, the treble one at 2.5 and no
    #    emphasis) with the THD term at 1 (e1), or the alias term at 10 (e2), 3000 steps at 1e-4.
    bampb0[67]-e[12]) a=40; [ "${1#*-}" = e2 ] && a=10
      train_stage "${1#*-}" "${1%-*}" --init-own "$legacy" --steps 3000 --lr 1e-4 --tone-weight 0.1 --tone-max-hz 2000 \
        --alias-weight $a --treble-alias-weight 2.5 --balance-weight 0.05 --thd-weight 1.0 ;;
    # e3, e4: bampb06 (e2: 110 Hz -12 dBFS past its case, 0.53x, from 2.0x) with the THD term at 0.5 or 0.7.
    bampb06-e[34]) t=0.5; [ "${1#*-}" = e4 ] && t=0.7
      train_stage "${1#*-}" bampb06 --init-own "$legacy" --steps 3000 --lr 1e-4 --tone-weight 0.1 --tone-max-hz 2000 \
        --alias-weight 10 --treble-alias-weight 2.5 --balance-weight 0.05 --thd-weight $t ;;
  esac
}
export -f stage train_stage from
export run train legacy own alias9 scratch bass long p14 p15 KORVEX_AMPFORGE
first="bampb06-a1 bampb07-a1 bampb06-a2 bampb07-a2 bampb09-a1 bampb09-a2 bamp09-a1 bamp01-a1 bamp04-a1 amp03-a1
  ampb01-a1 ampb02-a1 ampb03-a1 ampb04-a1"
if [ "${INSTALL:-0}" = 0 ]; then
  if [ -n "${STAGES:-}" ]; then stages $STAGES; else stages $first; fi
fi

# The install (`install.sh LAYOUT 2`), on the fifteenth pass's: amp03 from a1 (all four THD cases at ESR
# 0.0096, under the median now); ampb02 from b1 (three cases, two before, at 0.0096); bamp01 and bamp04
# from b1 (all four, at 0.0103 and 0.0117). All brought to the installed trims first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p15/x/p2" a1 amp03 b1 ampb02 b1 bamp01 b1 bamp04
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" amp03 ampb02 bamp01 bamp04 ;;
  # On the first: bampb07 from e2 (all four cases, three before, at 0.01936, under the worst file's 0.01943).
  2) layout "$run/x2" "$run/x/p2" e2 bampb07
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x2/p2" "$run/capture-trims.h" bampb07 ;;
esac
