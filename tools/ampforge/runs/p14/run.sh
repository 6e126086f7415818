#!/usr/bin/env bash
# The fourteenth pass: the thirteenth's nearest misses further.
#   The median is the mean of the 18th and 19th files (ampb05 0.00965, bamp02 0.01019): a file under ampb05
#   may rise to it; the bampb files sit over the median and may rise to the worst bound (0.02).
#   a: amp02 (110 Hz -12 dBFS at 1.57x) with the THD term at 8 or 15; amp03 (1.83x) with it at 1 or 2;
#      amp04 (h: 110 Hz -30 dBFS at 2.3x) with the treble alias term at 30 from 6 kHz, as amp02's i round;
#      ampb01 (110 Hz -12 dBFS at 7.4x) with it at 1 or 3; ampb05 (110 Hz -30 dBFS at 3.4x) with the quiet
#      term; bamp02 (the 19th) further for ESR; bampb06 and bampb07 (110 Hz -12 dBFS at 2.0x, 2.4x) from
#      their files with the THD term at 0.3; ampb09 (cabinet 1 at 7 kHz 0.6 dB short) from its source file
#      at a low rate, without a head refit.
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] [STAGES="MODEL-STAGE ..."] run.sh CAPTURES RUN P12 P13 [WORKERS]
#   CAPTURES: the twelfth pass's captures; P12, P13: those passes' states (state.tar.xz unpacked); the
#   thirteenth's capture-trims.h and last install layout (x3) are this pass's start.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
p12=$(realpath "$3")
p13=$(realpath "$4")
workers=${5:-13}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p13/capture-trims.h" "$run/capture-trims.h"
link_stage "$captures" "$run" a1 a2 a3 b1 b2 b3 c1
# The rig after the models at profile 9, cabinet 1, for the b stages.
mkdir -p "$run/chain"
for v in "0 1 ampb" "1 1 bampb" "1 0 bamp"; do
  set -- $v
  [ -e "$run/chain/$3-9-cab1.json" ] || /usr/bin/python3 "$root/tools/ampforge/trainer/chain_response.py" \
    "$run/chain/$3-9-cab1.json" --bank "$1" --boost "$2" --build "$root/build/test" > "$run/chain/$3.txt"
done

# from PASS_DIR STAGE MODEL: a folder holding that stage's file for the model.
from() { mkdir -p "$run/from/$2"; ln -sfn "$1/$2/out/$3.nam" "$run/from/$2/$3.nam"; echo "$run/from/$2"; }
own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
alias9="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05"
alias80="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 80 --balance-weight 0.05"
scratch="--tone-weight 0.05 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --treble-alias-weight 10"
stage() { # stage MODEL-STAGE
  case $1 in
    amp02-a1) train_stage a1 amp02 --init-own "$(from "$p13" i amp02)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 1.0 ;;
    amp02-a2) train_stage a2 amp02 --init-own "$(from "$p13" i amp02)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 15.0 --quiet-weight 1.0 ;;
    amp03-a1) train_stage a1 amp03 --init-own "$(from "$p13" e amp03)" --steps 3000 --lr 1e-4 $scratch --thd-weight 1.0 ;;
    amp03-a2) train_stage a2 amp03 --init-own "$(from "$p13" e amp03)" --steps 3000 --lr 1e-4 $scratch --thd-weight 2.0 ;;
    amp04-a1) train_stage a1 amp04 --init-own "$(from "$p13" h amp04)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 10.0 --quiet-weight 1.0 ;;
    ampb01-a1) train_stage a1 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 3000 --lr 1.5e-4 $own --thd-weight 1.0 ;;
    ampb01-a2) train_stage a2 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 3000 --lr 1.5e-4 $own --thd-weight 3.0 ;;
    ampb05-a1) train_stage a1 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 3000 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight 0.5 ;;
    bamp02-a1) train_stage a1 bamp02 --init-own "$(from "$p13" e bamp02)" --steps 3000 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bampb0[67]-a1) train_stage a1 "${1%-a1}" --init-own "$legacy" --head-refit --steps 3000 --lr 1e-4 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    ampb09-a1) train_stage a1 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 5e-5 $alias9 \
      --thd-weight 0.05 --treble-alias-weight 3.0 --treble-emphasis-hz 7000 ;;
    # ampb09 with the treble alias term as strong as amp02's i round (30 from 6 kHz), or at 15 from 7 kHz.
    ampb09-a2) train_stage a2 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 1e-4 $alias80 \
      --thd-weight 0.05 --treble-alias-weight 30 --treble-emphasis-hz 6000 ;;
    ampb09-a3) train_stage a3 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 1e-4 $alias80 \
      --thd-weight 0.05 --treble-alias-weight 15 --treble-emphasis-hz 7000 ;;
    # b: profile 9 with the treble sine's aliases weighed through the rig after the models (chain_response.py,
    #    cabinet 1): ampb09 (7 kHz 0.6 dB short) at weight 3 or 10, or 3 beside the treble term; bampb09
    #    (7 kHz 0.7 dB short, ESR 0.0194 of 0.02) and bamp09 (6.6 dB short) from their files.
    ampb09-b1) train_stage b1 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.05 --chain-response "$run/chain/ampb-9-cab1.json" --chain-alias-weight 3 ;;
    ampb09-b2) train_stage b2 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.05 --chain-response "$run/chain/ampb-9-cab1.json" --chain-alias-weight 10 ;;
    ampb09-b3) train_stage b3 ampb09 --init-own "$(from "$p12" h2 ampb09)" --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.05 --treble-alias-weight 3.0 --treble-emphasis-hz 7000 \
      --chain-response "$run/chain/ampb-9-cab1.json" --chain-alias-weight 3 ;;
    bampb09-b1) train_stage b1 bampb09 --init-own "$legacy" --steps 2000 --lr 5e-5 $alias9 --treble-alias-weight 5 \
      --treble-emphasis-hz 8000 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 3 ;;
    bamp09-b1) train_stage b1 bamp09 --init-own "$(from "$p12" h1 bamp09)" --steps 2000 --lr 1e-4 $alias9 \
      --chain-response "$run/chain/bamp-9-cab1.json" --chain-alias-weight 10 ;;
    # c: bampb09 and bamp09 with the treble alias term at 30 from 6 kHz, as a2's ampb09 (every profile-9 figure
    #    of its variant within the goal), at a low rate for the ESR they have left under 0.02.
    bampb09-c1) train_stage c1 bampb09 --init-own "$legacy" --steps 2000 --lr 5e-5 $alias80 --treble-alias-weight 30 \
      --treble-emphasis-hz 6000 ;;
    bamp09-c1) train_stage c1 bamp09 --init-own "$(from "$p12" h1 bamp09)" --steps 2000 --lr 5e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 ;;
  esac
}
export -f stage train_stage from
export run p12 p13 train legacy own alias9 alias80 scratch KORVEX_AMPFORGE
a="amp02-a1 amp02-a2 amp03-a1 amp03-a2 amp04-a1 ampb01-a1 ampb01-a2 ampb05-a1 bamp02-a1 bampb06-a1 bampb07-a1 ampb09-a1
  ampb09-a2 ampb09-a3 ampb09-b1 ampb09-b2 ampb09-b3 bampb09-b1 bamp09-b1
  bampb09-c1 bamp09-c1"
# STAGES="...": only those (a run started beside one already going).
[ "${INSTALL:-0}" != 0 ] || printf "%s\n" ${STAGES:-$a} | xargs -P "$workers" -I{} bash -c 'stage {}'

# The installs (`install.sh LAYOUT 2`). The first, on the thirteenth pass's last: amp02 from a1 (all four THD
# cases, three before, with less own aliasing than its file), ampb09 from a2 (every profile-9 alias figure of
# its variant within the goal, cabinet 1 at 7 kHz 0.6 dB short before) and bamp02 from a1 (the 19th lowered).
# All brought from the captures' trims to the installed ones first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p13/x3/p2" a1 amp02 a2 ampb09 a1 bamp02
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" amp02 ampb09 bamp02 ;;
esac
