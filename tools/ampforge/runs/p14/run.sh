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
# The stages that start from the installed files ($legacy) ran as the pass went: a-c on the thirteenth pass's
# install, d-h after this pass's first, j-l after its second.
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
link_stage "$captures" "$run" a1 a2 a3 b1 b2 b3 c1 d1 e1 e2 e3 f1 f2 f3 g1 g2 h1 h2 i1 i2 j1 j2 k1 k2 l1 l2
# The rig after the models at profile 9, cabinet 1, for the b stages.
mkdir -p "$run/chain"
for v in "0 1 ampb" "1 1 bampb" "1 0 bamp"; do
  set -- $v
  [ -e "$run/chain/$3-9-cab1.json" ] || /usr/bin/python3 "$root/tools/ampforge/trainer/chain_response.py" \
    "$run/chain/$3-9-cab1.json" --bank "$1" --boost "$2" --build "$root/build/test" > "$run/chain/$3.txt"
done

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
    # d: a1's amp02 recipe (THD term 8, quiet term 1, the treble alias term at 30 from 6 kHz) on amp03 and
    #    ampb05; amp04 with the THD and quiet terms higher still; ampb01-04 (110 Hz -12 dBFS at 3.8-8.3x) with
    #    the THD term at 20, to see whether it moves those cases at all.
    amp03-d1) train_stage d1 amp03 --init-own "$(from "$p13" e amp03)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 1.0 ;;
    ampb05-d1) train_stage d1 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2000 --lr 1e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 1.0 ;;
    amp04-d1) train_stage d1 amp04 --init-own "$(from "$p13" h amp04)" --steps 2000 --lr 2e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 15.0 --quiet-weight 3.0 ;;
    ampb01-d1) train_stage d1 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 3000 --lr 3e-4 $own --thd-weight 20.0 ;;
    ampb0[234]-d1) train_stage d1 "${1%-d1}" --init-own "$legacy" --head-refit --steps 3000 --lr 3e-4 $own \
      --thd-weight 20.0 --quiet-weight 1.0 ;;
    # e: bampb09 (b1: cabinet 1 at 7 kHz within the goal, at ESR 0.0228) with the chain term lighter, for an
    #    ESR under 0.02.
    bampb09-e1) train_stage e1 bampb09 --init-own "$legacy" --steps 2000 --lr 5e-5 $alias9 --treble-alias-weight 5 \
      --treble-emphasis-hz 8000 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 1 ;;
    bampb09-e2) train_stage e2 bampb09 --init-own "$legacy" --steps 2000 --lr 5e-5 $alias9 --treble-alias-weight 5 \
      --treble-emphasis-hz 8000 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 0.5 ;;
    bampb09-e3) train_stage e3 bampb09 --init-own "$legacy" --head-refit --steps 3000 --lr 3e-5 $alias9 \
      --treble-alias-weight 5 --treble-emphasis-hz 8000 --chain-response "$run/chain/bampb-9-cab1.json" \
      --chain-alias-weight 1 ;;
    # f: bampb09 on its own file's loss (the tenth pass's: THD term 0.3, treble alias term 10), 1000 steps at
    #    3e-5, with the chain term at 1 or 2, or without it (the ESR's drift on these captures alone).
    bampb09-f1) train_stage f1 bampb09 --init-own "$legacy" --steps 1000 --lr 3e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 1 ;;
    bampb09-f2) train_stage f2 bampb09 --init-own "$legacy" --steps 1000 --lr 3e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 ;;
    bampb09-f3) train_stage f3 bampb09 --init-own "$legacy" --steps 1000 --lr 3e-5 $alias9 --thd-weight 0.3 \
      --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 2 ;;
    # g: f3's bampb09 (ESR 0.0190) and b1's bamp09 (0.0150, cabinet 1 at 7 kHz 5.7 dB short) with the chain
    #    term raised.
    bampb09-g1) train_stage g1 bampb09 --init-own "$run/f3/out" --steps 2000 --lr 3e-5 $alias9 --thd-weight 0.3 \
      --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 5 ;;
    bampb09-g2) train_stage g2 bampb09 --init-own "$run/f3/out" --steps 2000 --lr 2e-5 $alias9 --thd-weight 0.3 \
      --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 10 ;;
    bamp09-g1) train_stage g1 bamp09 --init-own "$run/b1/out" --steps 2000 --lr 1e-4 $alias9 \
      --chain-response "$run/chain/bamp-9-cab1.json" --chain-alias-weight 30 ;;
    bamp09-g2) train_stage g2 bamp09 --init-own "$run/b1/out" --steps 2000 --lr 1e-4 $alias9 \
      --chain-response "$run/chain/bamp-9-cab1.json" --chain-alias-weight 100 ;;
    # h: amp04 (110 Hz -30 dBFS: h of the thirteenth pass 2.3x, a1 and d1 3.2-3.4x) with the quiet term at 10,
    #    at -30 or -36 dBFS.
    amp04-h1) train_stage h1 amp04 --init-own "$(from "$p13" h amp04)" --steps 2000 --lr 2e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 10.0 --quiet-weight 10.0 ;;
    amp04-h2) train_stage h2 amp04 --init-own "$(from "$p13" h amp04)" --steps 2000 --lr 2e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 10.0 --quiet-weight 10.0 --quiet-db -36 ;;
    # i: g2's bampb09 (cabinet 1 at 7 kHz 0.2 dB short, 4999 Hz without the cabinet worse than filed) with the
    #    treble alias term back beside the chain term.
    bampb09-i1) train_stage i1 bampb09 --init-own "$run/g2/out" --steps 2000 --lr 2e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 10 ;;
    bampb09-i2) train_stage i2 bampb09 --init-own "$run/g2/out" --steps 2000 --lr 2e-5 $alias9 --thd-weight 0.3 \
      --treble-alias-weight 10 --chain-response "$run/chain/bampb-9-cab1.json" --chain-alias-weight 20 ;;
    # j: h1's amp04 recipe (the quiet term at 10: 110 Hz -30 dBFS 0.21 % against 0.18) on the boosted files
    #    whose 110 Hz -30 dBFS case misses: ampb05 (3.4x; also on its own loss), ampb03 (24x), ampb04 (36x).
    ampb05-j1) train_stage j1 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2000 --lr 2e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 10.0 --quiet-weight 10.0 ;;
    ampb05-j2) train_stage j2 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2000 --lr 1e-4 $alias9 --thd-weight 1.0 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight 10.0 ;;
    ampb0[34]-j1) train_stage j1 "${1%-j1}" --init-own "$legacy" --head-refit --steps 2000 --lr 2e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 10.0 --quiet-weight 10.0 ;;
    # k: the quiet term at louder levels for the 110 Hz -12 dBFS misses: amp03 (1.8x, h1's amp04 recipe with the
    #    quiet sine at -18 or -12 dBFS, weight 3), bampb06 and bampb07 (2.0x, 2.4x; weight 1 at -12 dBFS).
    amp03-k1) train_stage k1 amp03 --init-own "$(from "$p13" e amp03)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 3.0 --quiet-db -18 ;;
    amp03-k2) train_stage k2 amp03 --init-own "$(from "$p13" e amp03)" --steps 2000 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 3.0 --quiet-db -12 ;;
    bampb0[67]-k1) train_stage k1 "${1%-k1}" --init-own "$legacy" --head-refit --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight 1.0 --quiet-db -12 ;;
    # l: the quiet term at -12 dBFS lighter, for the ESR: amp03 (k2 at weight 3: within at 0.0160) at weight 1,
    #    or k2's file further without it; bampb06 and bampb07 at 0.3 and 0.1; ampb01-04 at 1 (ampb01 also 3).
    amp03-l1) train_stage l1 amp03 --init-own "$(from "$p13" e amp03)" --steps 3000 --lr 1e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 1.0 --quiet-db -12 ;;
    amp03-l2) train_stage l2 amp03 --init-own "$run/k2/out" --steps 3000 --lr 5e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    bampb0[67]-l1) train_stage l1 "${1%-l1}" --init-own "$legacy" --head-refit --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight 0.3 --quiet-db -12 ;;
    bampb0[67]-l2) train_stage l2 "${1%-l2}" --init-own "$legacy" --head-refit --steps 2000 --lr 1e-4 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight 0.1 --quiet-db -12 ;;
    ampb01-l1) train_stage l1 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2000 --lr 1.5e-4 $own --thd-weight 1.0 \
      --quiet-weight 1.0 --quiet-db -12 ;;
    ampb01-l2) train_stage l2 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2000 --lr 1.5e-4 $own --thd-weight 1.0 \
      --quiet-weight 3.0 --quiet-db -12 ;;
    ampb0[234]-l1) train_stage l1 "${1%-l1}" --init-own "$legacy" --head-refit --steps 2000 --lr 1.5e-4 $own \
      --thd-weight 1.0 --quiet-weight 1.0 --quiet-db -12 ;;
  esac
}
export -f stage train_stage from
export run p12 p13 train legacy own alias9 alias80 scratch KORVEX_AMPFORGE
# Three rounds: those that start from files before this pass, then g and l2 (from f3, b1 and k2), then i (from
# g2). STAGES="...": only those (a round started beside one already going).
first="amp02-a1 amp02-a2 amp03-a1 amp03-a2 amp04-a1 ampb01-a1 ampb01-a2 ampb05-a1 bamp02-a1 bampb06-a1 bampb07-a1
  ampb09-a1 ampb09-a2 ampb09-a3 ampb09-b1 ampb09-b2 ampb09-b3 bampb09-b1 bamp09-b1 bampb09-c1 bamp09-c1
  amp03-d1 ampb05-d1 amp04-d1 ampb01-d1 ampb02-d1 ampb03-d1 ampb04-d1 bampb09-e1 bampb09-e2 bampb09-e3
  bampb09-f1 bampb09-f2 bampb09-f3 amp04-h1 amp04-h2 ampb05-j1 ampb05-j2 ampb03-j1 ampb04-j1
  amp03-k1 amp03-k2 bampb06-k1 bampb07-k1 amp03-l1 bampb06-l1 bampb07-l1 bampb06-l2 bampb07-l2
  ampb01-l1 ampb01-l2 ampb02-l1 ampb03-l1 ampb04-l1"
second="bampb09-g1 bampb09-g2 bamp09-g1 bamp09-g2 amp03-l2"
third="bampb09-i1 bampb09-i2"
if [ "${INSTALL:-0}" = 0 ]; then
  if [ -n "${STAGES:-}" ]; then stages $STAGES; else stages $first; stages $second; stages $third; fi
fi

# The installs (`install.sh LAYOUT 2`). The first, on the thirteenth pass's last: amp02 from a1 (all four THD
# cases, three before, with less own aliasing than its file), ampb09 from a2 (every profile-9 alias figure of
# its variant within the goal, cabinet 1 at 7 kHz 0.6 dB short before) and bamp02 from a1 (the 19th lowered).
# All brought from the captures' trims to the installed ones first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p13/x3/p2" a1 amp02 a2 ampb09 a1 bamp02
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" amp02 ampb09 bamp02 ;;
  # On the first: amp04 from h1 (all four cases, three before; at 0.0095 under the 18th, ampb05's 0.0097).
  2) layout "$run/x2" "$run/x/p2" h1 amp04
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x2/p2" "$run/capture-trims.h" amp04 ;;
esac
