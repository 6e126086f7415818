#!/usr/bin/env bash
# The nineteenth pass: the bass sines' last misses with room made under the median.
#   With ampb01 and ampb03 over 0.01, one more file over it makes bamp01 (0.00994) the 18th and ampb01
#   (0.0106) the 19th. The eighteenth pass's d and g took them to 0.00979 and 0.01026 (a median of 0.01003
#   with one more file over 0.01).
#   r: g's ampb01 and d's bamp01 8000 steps further (bamp01 at two rates), a1's bamp04 at 4e-5;
#      rn: r's ampb01 nudged as the eighteenth pass's g.
#   s: the seventeenth pass's ampb02 and ampb04 with the bass quiet term at -12 dBFS, weight 6 (q6: 110 Hz
#      -12 dBFS at 1.53 % against 1.00 and 5.07 against 3.42, at ESR 0.0173 and 0.0294), 8000 steps further
#      at a low rate with that term at weight 3, 1.5 or 6, for their ESR; sn: ampb02's 110 Hz -30 dBFS
#      sine's kinks moved back into its swing, sk: its 1 kHz -30 dBFS sine's (up to three moves each); sm: sk1's
#      1 kHz -12 dBFS sine's.
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] [STAGES="MODEL-STAGE ..."] run.sh CAP12 RUN P17X P18 [WORKERS]
#   CAP12: the twelfth pass's captures; P17X: the seventeenth pass's exploration (its state's explore/);
#   P18: the eighteenth pass's run folder, whose capture-trims.h, stage files and install layout (x) are
#   this pass's start.
set -euo pipefail
cap12=$(realpath "$1")
run=$(realpath -m "$2")
p17x=$(realpath "$3")
p18=$(realpath "$4")
workers=${5:-14}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
captures=$cap12
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p18/capture-trims.h" "$run/capture-trims.h"
link_stage "$cap12" "$run" r r4 s1 s2 s3

own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
bass="--quiet-db -12 --quiet-max-hz 200"
stage() { # stage MODEL-STAGE
  local m=${1%-*} s=${1#*-} w
  case $1 in
    ampb01-r) train_stage r ampb01 --init-own "$p18/g/out" --steps 8000 --lr 2e-5 $own --thd-weight 1.0 \
        --quiet-weight 1.0 $bass ;;
    bamp01-r) train_stage r bamp01 --init-own "$p18/d/out" --steps 8000 --lr 2e-5 $own --thd-weight 0.3 \
        --treble-emphasis-hz 6000 ;;
    bamp01-r4) train_stage r4 bamp01 --init-own "$p18/d/out" --steps 8000 --lr 4e-5 $own --thd-weight 0.3 \
        --treble-emphasis-hz 6000 ;;
    bamp04-r) train_stage r bamp04 --init-own "$p18/a1/out" --steps 8000 --lr 4e-5 $own --thd-weight 1.0 ;;
    ampb01-rn) nudge_stage rn ampb01 "$run/r/out/ampb01.nam" 0.0125 ;;
    ampb0[24]-s[123]) case $s in s1) w=3.0 ;; s2) w=1.5 ;; s3) w=6.0 ;; esac
      train_stage "$s" "$m" --init-own "$p17x/q6/out" --steps 8000 --lr 3e-5 $own --thd-weight 1.0 \
        --quiet-weight $w $bass ;;
    ampb02-sn[12]) nudge_stage "$s" ampb02 "$run/s${s#sn}/out/ampb02.nam" 0.0198 --rounds 3 ;;
    ampb02-sm) nudge_stage sm ampb02 "$run/sk1/out/ampb02.nam" 0.0198 --hz 1000 --dbfs -12 --rounds 3 ;;
    ampb02-sk[12]) nudge_stage "$s" ampb02 "$run/s${s#sk}/out/ampb02.nam" 0.0198 --hz 1000 --dbfs -30 --rounds 3 ;;
  esac
}
export -f stage train_stage nudge_stage link_stage
export run train captures own bass root cap12 p17x p18 KORVEX_AMPFORGE
first="ampb01-r bamp01-r bamp01-r4 bamp04-r ampb02-s1 ampb02-s2 ampb02-s3 ampb04-s1 ampb04-s2 ampb04-s3"
if [ "${INSTALL:-0}" = 0 ]; then
  if [ -n "${STAGES:-}" ]; then stages $STAGES; else stages $first; fi
fi

# The install (`install.sh LAYOUT 2`), on the eighteenth pass's: ampb02 from sm (all four cases, three
# before, at 0.0145: the one file over the median besides ampb01 and ampb03), bamp01 from r (0.00969) and
# the eighteenth pass's g for ampb01 (all four, 0.01026), which leave the median at the mean of bamp02
# (0.009732) and ampb01 (0.010261). All brought to the installed trims first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p18/x/p2" sm ampb02 r bamp01
     link_model "$p18/g" "$run/x/p2" ampb01
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" ampb02 bamp01 ampb01 ;;
esac
