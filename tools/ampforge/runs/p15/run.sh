#!/usr/bin/env bash
# The fifteenth pass: the THD term on a denser set of steady tones, and room under the ESR median.
#   The THD misses left sit between the corpus's tones: ampb01 plays the 114 Hz -19.6 dBFS and 121.6 Hz
#   -9.2 dBFS tones within 7 % of the amplifier, but 110 Hz -12 dBFS at 7.4x (9.2 % against 1.24). The
#   corpus has 95 tones over 50 Hz - 12 kHz, about 30 under 400 Hz; extra_tones.py adds 300 more over
#   50 Hz - 2 kHz (the captured part unchanged).
#   a: the THD stages on those captures (CAP15): ampb01-05 at THD weight 1 or 3 on their losses, amp03 from
#      the thirteenth pass's e file on the fourteenth's amp02 recipe and from the fourteenth's l2 file
#      (all four cases, ESR 0.0130) further at a low rate, bampb06 and bampb07 at a low rate;
#      and on the corpus's own captures (CAP12), bamp01, bamp03 and bamp04 (the 20th-22nd, 1500 steps
#      each) further for ESR alone, so that files under the median can rise.
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] [STAGES="MODEL-STAGE ..."] run.sh CAP12 CAP15 RUN P12 P13 P14 [WORKERS]
#   CAP12: the twelfth pass's captures; CAP15: `extra_tones.py CAP12 CAP15 --models amp03 ampb01 ampb02
#   ampb03 ampb04 ampb05 bampb06 bampb07`; P12-P14: those passes' states (state.tar.xz unpacked); the
#   fourteenth's capture-trims.h and last install layout (x2) are this pass's start.
set -euo pipefail
cap12=$(realpath "$1")
cap15=$(realpath "$2")
run=$(realpath -m "$3")
p12=$(realpath "$4")
p13=$(realpath "$5")
p14=$(realpath "$6")
workers=${7:-14}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p14/capture-trims.h" "$run/capture-trims.h"
link_stage "$cap15" "$run" a1 a2 b1 b2 c1 c2 c3 h1 h2
link_stage "$cap12" "$run" e1 e2 f1 g1 g2 i1 i2 j1 j2 j3 k1 k2

own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
alias9="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05"
alias80="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 80 --balance-weight 0.05"
scratch="--tone-weight 0.05 --tone-max-hz 2000 --alias-weight 40 --balance-weight 0.05 --treble-alias-weight 10"
stage() { # stage MODEL-STAGE
  case $1 in
    ampb01-a1) train_stage a1 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2500 --lr 1.5e-4 $own --thd-weight 1.0 ;;
    ampb01-a2) train_stage a2 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2500 --lr 1.5e-4 $own --thd-weight 3.0 ;;
    ampb0[234]-a1) train_stage a1 "${1%-a1}" --init-own "$legacy" --head-refit --steps 2500 --lr 1.5e-4 $own \
      --thd-weight 1.0 ;;
    ampb03-a2) train_stage a2 ampb03 --init-own "$legacy" --head-refit --steps 2500 --lr 1.5e-4 $own --thd-weight 3.0 ;;
    ampb05-a1) train_stage a1 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2500 --lr 1e-4 $alias9 --thd-weight 1.0 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 ;;
    amp03-a1) train_stage a1 amp03 --init-own "$(from "$p13" e amp03)" --steps 2500 --lr 1.5e-4 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 --quiet-weight 1.0 ;;
    amp03-a2) train_stage a2 amp03 --init-own "$(from "$p14" l2 amp03)" --steps 2500 --lr 3e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    bampb0[67]-a1) train_stage a1 "${1%-a1}" --init-own "$legacy" --head-refit --steps 2500 --lr 5e-5 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    bamp01-e1) train_stage e1 bamp01 --init-own "$legacy" --head-refit --steps 2500 --lr 1.5e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp0[34]-e1) train_stage e1 "${1%-e1}" --init-own "$legacy" --head-refit --steps 2500 --lr 1.5e-4 $own \
      --thd-weight 1.0 ;;
    # b: a1's bampb06 and bampb07 (all four cases at ESR 0.025-0.028) and a2's amp03 (all four at 0.0154)
    #    further at a low rate; the fourteenth's l2 bampb06 and bampb07 (0.026-0.027) on these captures.
    bampb0[67]-b1) train_stage b1 "${1%-b1}" --init-own "$run/a1/out" --steps 2500 --lr 3e-5 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    amp03-b1) train_stage b1 amp03 --init-own "$run/a2/out" --steps 2500 --lr 2e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    bampb0[67]-b2) train_stage b2 "${1%-b2}" --init-own "$(from "$p14" l2 "${1%-b2}")" --steps 2500 --lr 3e-5 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 ;;
    # c: amp03 (110 Hz -12 dBFS at 1.83x, ESR 0.0094 of the 0.0098 the median leaves it) from its installed
    #    stage on its own loss with the THD term at 2 or 4 on these captures, or on a1's at 5e-5.
    amp03-c1) train_stage c1 amp03 --init-own "$(from "$p13" e amp03)" --steps 2500 --lr 1e-4 $scratch --thd-weight 2.0 ;;
    amp03-c2) train_stage c2 amp03 --init-own "$(from "$p13" e amp03)" --steps 2500 --lr 1e-4 $scratch --thd-weight 4.0 ;;
    amp03-c3) train_stage c3 amp03 --init-own "$(from "$p13" e amp03)" --steps 2500 --lr 5e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    # bamp02 (the 19th, 0.0101) from its installed stage, and amp03 from the fourteenth's l2 file, on the
    # corpus's captures at a low rate.
    bamp02-e1) train_stage e1 bamp02 --init-own "$(from "$p14" a1 bamp02)" --steps 2500 --lr 5e-5 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    amp03-e1) train_stage e1 amp03 --init-own "$(from "$p14" l2 amp03)" --steps 2500 --lr 3e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    # e2: e1's files a round further (each round lowers the ESR once the head refit is behind it).
    bamp01-e2) train_stage e2 bamp01 --init-own "$run/e1/out" --steps 2500 --lr 1e-4 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp0[34]-e2) train_stage e2 "${1%-e2}" --init-own "$run/e1/out" --steps 2500 --lr 1e-4 $own --thd-weight 1.0 ;;
    # f1: where the ESR of a continued file levels off: e1's amp03 (all four cases at 0.0125), e2's bamp03
    #    and e1's bamp02, 8000 steps each.
    amp03-f1) train_stage f1 amp03 --init-own "$run/e1/out" --steps 8000 --lr 3e-5 $alias80 \
      --treble-alias-weight 30 --treble-emphasis-hz 6000 --thd-weight 8.0 ;;
    bamp03-f1) train_stage f1 bamp03 --init-own "$run/e2/out" --steps 8000 --lr 7e-5 $own --thd-weight 1.0 ;;
    bamp02-f1) train_stage f1 bamp02 --init-own "$run/e1/out" --steps 8000 --lr 5e-5 $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    # g: the quiet term on bass sines only (60-200 Hz; --quiet-max-hz): the boost's 650 Hz input cap keeps
    #    the amplifier clean on low notes while 1 kHz at -12 dBFS plays 10 %, which the quiet term over
    #    60 Hz - 2 kHz fought. At -12 dBFS for the 110 Hz -12 dBFS misses (weight 1 in g1, 3 in g2), at
    #    -30 dBFS for ampb05's 110 Hz -30 dBFS.
    ampb01-g[12]) w=1.0; [ "${1#*-}" = g2 ] && w=3.0
      train_stage "${1#*-}" ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2500 --lr 1.5e-4 $own --thd-weight 1.0 \
        --quiet-weight $w --quiet-db -12 --quiet-max-hz 200 ;;
    ampb0[234]-g[12]) w=1.0; [ "${1#*-}" = g2 ] && w=3.0
      train_stage "${1#*-}" "${1%-*}" --init-own "$legacy" --head-refit --steps 2500 --lr 1.5e-4 $own --thd-weight 1.0 \
        --quiet-weight $w --quiet-db -12 --quiet-max-hz 200 ;;
    amp03-g1) train_stage g1 amp03 --init-own "$(from "$p13" e amp03)" --steps 2500 --lr 1e-4 $scratch --thd-weight 0.3 \
      --quiet-weight 1.0 --quiet-db -12 --quiet-max-hz 200 ;;
    bampb0[67]-g1) train_stage g1 "${1%-g1}" --init-own "$legacy" --head-refit --steps 2500 --lr 1e-4 $alias9 \
      --thd-weight 0.3 --treble-alias-weight 5 --treble-emphasis-hz 8000 --quiet-weight 0.3 --quiet-db -12 --quiet-max-hz 200 ;;
    ampb05-g1) train_stage g1 ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2500 --lr 1e-4 $alias9 --thd-weight 0.5 \
      --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight 3.0 --quiet-max-hz 200 ;;
    # h: ampb01 (g2: 110 Hz -12 dBFS within, 1.33 % against 1.24, but -30 dBFS now plays none of the
    #    amplifier's 0.15 %) with the THD term on the denser tones beside the bass quiet term, or g2's file
    #    further on them without it.
    ampb01-h1) train_stage h1 ampb01 --init-own "$(from "$p12" i ampb01)" --steps 2500 --lr 1.5e-4 $own --thd-weight 1.0 \
      --quiet-weight 3.0 --quiet-db -12 --quiet-max-hz 200 ;;
    ampb01-h2) train_stage h2 ampb01 --init-own "$run/g2/out" --steps 1500 --lr 5e-5 $own --thd-weight 1.0 ;;
    # i: g2's ampb01 further on the corpus's tones without the quiet term; g1's amp03 (all four cases at
    #    0.0107) further on its loss, or with the quiet term at 0.5; ampb05 with the bass quiet term at
    #    -30 dBFS lighter (g1's 3 leaves 110 Hz -30 dBFS with no distortion at all).
    ampb01-i1) train_stage i1 ampb01 --init-own "$run/g2/out" --steps 1500 --lr 5e-5 $own --thd-weight 1.0 ;;
    amp03-i[12]) w=1.0; [ "${1#*-}" = i2 ] && w=0.5
      train_stage "${1#*-}" amp03 --init-own "$run/g1/out" --steps 2500 --lr 5e-5 $scratch --thd-weight 0.3 \
        --quiet-weight $w --quiet-db -12 --quiet-max-hz 200 ;;
    ampb05-i[12]) w=0.3; [ "${1#*-}" = i2 ] && w=1.0
      train_stage "${1#*-}" ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2500 --lr 1e-4 $alias9 --thd-weight 0.5 \
        --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight $w --quiet-max-hz 200 ;;
    # j: i2's amp03 (all four cases at 0.0104) further at 3e-5 with the bass quiet term at 0.5 or 0.3 (j3:
    #    3500 steps); ampb05 with it at 0.5, 0.6 or 0.75 at -30 dBFS (i1's 0.3 leaves 110 Hz -30 dBFS at
    #    3.1x, i2's 1 takes it to 0.39x).
    amp03-j[123]) j=${1#*-}; w=0.5; n=2500; [ "$j" = j2 ] && w=0.3; [ "$j" = j3 ] && n=3500
      train_stage "$j" amp03 --init-own "$run/i2/out" --steps $n --lr 3e-5 $scratch --thd-weight 0.3 \
        --quiet-weight $w --quiet-db -12 --quiet-max-hz 200 ;;
    ampb05-j[123]) j=${1#*-}; w=0.5; [ "$j" = j2 ] && w=0.6; [ "$j" = j3 ] && w=0.75
      train_stage "$j" ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2500 --lr 1e-4 $alias9 --thd-weight 0.5 \
        --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight $w --quiet-max-hz 200 ;;
    # k: ampb05 between j2 and j3 (110 Hz -30 dBFS at 1.9x with 0.6, 0.56x with 0.75): 0.65 or 0.7.
    ampb05-k[12]) k=${1#*-}; w=0.65; [ "$k" = k2 ] && w=0.7
      train_stage "$k" ampb05 --init-own "$(from "$p12" k ampb05)" --steps 2500 --lr 1e-4 $alias9 --thd-weight 0.5 \
        --treble-alias-weight 10 --treble-emphasis-hz 8000 --quiet-weight $w --quiet-max-hz 200 ;;
  esac
}
export -f stage train_stage from
export run p12 p13 p14 train legacy own alias9 alias80 scratch KORVEX_AMPFORGE
first="ampb01-a1 ampb01-a2 ampb02-a1 ampb03-a1 ampb04-a1 ampb03-a2 ampb05-a1 amp03-a1 amp03-a2 bampb06-a1 bampb07-a1
  bamp01-e1 bamp03-e1 bamp04-e1"
if [ "${INSTALL:-0}" = 0 ]; then
  if [ -n "${STAGES:-}" ]; then stages $STAGES; else stages $first; fi
fi

# The install (`install.sh LAYOUT 2`), on the fourteenth pass's last: bamp02 and bamp03 from f1 (ESR 0.0099
# and 0.0100, the 19th and 20th files brought under the median), which lets amp03 rise over it: amp03 from
# i2 (all four THD cases, 110 Hz -12 dBFS 1.16x, at ESR 0.0104); and ampb05 from k1 (all four, three before,
# at 0.0091). All brought to the installed trims first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p14/x2/p2" i2 amp03 f1 bamp02 f1 bamp03 k1 ampb05
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" amp03 bamp02 bamp03 ampb05 ;;
esac
