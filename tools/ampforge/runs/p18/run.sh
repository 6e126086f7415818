#!/usr/bin/env bash
# The eighteenth pass: room under the median for the bass sines' last misses.
#   The ampb files that play 110 Hz -12 dBFS within 1.5x of the amplifier (the fifteenth pass's g2 for
#   ampb01) sit at ESR 0.0115-0.0126, over what the median leaves: with one more file over 0.01 the
#   median is the mean of bamp03 (0.00999) and bamp01 (0.0103).
#   a: 8000 more steps on their own losses from the installed files (brought to the captures' trims) for
#      bamp01-04, at two rates each.
#   n: ampb01's g2 (110 Hz -12 dBFS inside, -30 dBFS fully clean, ESR 0.0116) with one unit's kink moved
#      into the -30 dBFS sine's swing (trainer/kink_nudge.py), measured as a stage.
#   b: n's file 8000 steps further at a low rate with g2's bass quiet term at -12 dBFS (weight 3 in b1,
#      1 in b2), for its ESR; nudged again after (c1, c2).
#   d: after the install, for room for one more file over 0.01: c2's ampb01 (0.0106) and a1's bamp01
#      (0.00994) 8000 steps further at 2e-5; g: d's ampb01 nudged as n.
#   k: ampb02 and ampb04 (110 Hz -12 dBFS too dirty) with kinks moved out of that sine's swing, ranked by
#      the case (kink_nudge.py --away --case-key), under 0.0099; e: those 4000 steps further at 2e-5 with
#      the bass quiet term at -12 dBFS, weight 0.3, for the ESR the moves cost.
#      ampb03, over the median already, moved in k up to the worst file's bound instead (0.019).
# Every file here plays at the captures' trims (the eleventh pass's): match_trims.py before an install.
# Usage: [INSTALL=N] [STAGES="MODEL-STAGE ..."] run.sh CAP12 RUN P15 P17 [WORKERS]
#   CAP12: the twelfth pass's captures; P15: that pass's state (state.tar.xz unpacked); P17: the
#   seventeenth pass's run folder, whose capture-trims.h and last install layout (x2) are this pass's start.
set -euo pipefail
cap12=$(realpath "$1")
run=$(realpath -m "$2")
p15=$(realpath "$3")
p17=$(realpath "$4")
workers=${5:-14}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
captures=$cap12
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p17/capture-trims.h" "$run/capture-trims.h"
link_stage "$cap12" "$run" a1 a2 n b1 b2 d e

# The installed files at the captures' trims, in RUN/in.
if [ ! -e "$run/in/.done" ]; then
  mkdir -p "$run/in"
  cp "$legacy"/{amp,bamp,ampb,bampb}0?.nam "$run/in/"
  /usr/bin/python3 - "$here/../p12" "$run/capture-trims.h" "$run/in/trims.json" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import match_trims
to_capture = {m: -d for m, d in match_trims.installed_less_captured(sys.argv[2]).items()}
json.dump(to_capture, open(sys.argv[3], "w"), indent=1)
PY
  /usr/bin/python3 "$root/tools/ampforge/trainer/retrim.py" "$run/in" --trims "$run/in/trims.json"
  touch "$run/in/.done"
fi

own="--tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 --balance-weight 0.05"
stage() { # stage MODEL-STAGE
  local m=${1%-*} s=${1#*-} lr=4e-5 w=3.0
  [ "$s" = a2 ] && lr=2e-5
  case $1 in
    bamp0[12]-a[12]) train_stage "$s" "$m" --init-own "$run/in" --steps 8000 --lr $lr $own --thd-weight 0.3 \
      --treble-emphasis-hz 6000 ;;
    bamp0[34]-a[12]) train_stage "$s" "$m" --init-own "$run/in" --steps 8000 --lr $lr $own --thd-weight 1.0 ;;
    ampb01-n) nudge_stage n ampb01 "$p15/g2/out/ampb01.nam" 0.0125 ;;
    ampb01-b[12]) [ "$s" = b2 ] && w=1.0
      train_stage "$s" ampb01 --init-own "$run/n/in" --steps 8000 --lr 3e-5 $own --thd-weight 1.0 \
        --quiet-weight $w --quiet-db -12 --quiet-max-hz 200 ;;
    ampb01-c[12]) nudge_stage "$s" ampb01 "$run/b${s#c}/out/ampb01.nam" 0.0125 ;;
    ampb01-d) train_stage d ampb01 --init-own "$run/c2/out" --steps 8000 --lr 2e-5 $own --thd-weight 1.0 \
        --quiet-weight 1.0 --quiet-db -12 --quiet-max-hz 200 ;;
    bamp01-d) train_stage d bamp01 --init-own "$run/a1/out" --steps 8000 --lr 2e-5 $own --thd-weight 0.3 \
        --treble-emphasis-hz 6000 ;;
    ampb01-g) nudge_stage g ampb01 "$run/d/out/ampb01.nam" 0.0125 ;;
    ampb0[24]-k) nudge_stage k "$m" "$run/in/$m.nam" 0.0099 --hz 110 --dbfs -12 --away --case-key --rounds 8 \
        --units 69 ;;
    ampb03-k) nudge_stage k ampb03 "$run/in/ampb03.nam" 0.019 --hz 110 --dbfs -12 --away --case-key --rounds 20 \
        --units 30 ;;
    ampb0[24]-e) train_stage e "$m" --init-own "$run/k/out" --steps 4000 --lr 2e-5 $own --thd-weight 1.0 \
        --quiet-weight 0.3 --quiet-db -12 --quiet-max-hz 200 ;;
  esac
}
export -f stage train_stage from nudge_stage link_stage
export run train captures legacy own root cap12 p15 KORVEX_AMPFORGE
first="bamp01-a1 bamp02-a1 bamp03-a1 bamp04-a1 bamp01-a2 bamp02-a2 bamp03-a2 bamp04-a2"
if [ "${INSTALL:-0}" = 0 ]; then
  if [ -n "${STAGES:-}" ]; then stages $STAGES; else stages $first; fi
fi

# The install (`install.sh LAYOUT 2`), on the seventeenth pass's last: bamp01-04 from a1 (all four cases
# each; bamp01 0.0103 -> 0.00994, bamp02 0.0099 -> 0.0097, bamp03 0.00999 -> 0.0097, bamp04 0.0117 ->
# 0.0113), which leaves one more file room over 0.01; ampb01 from c2 (all four, three before, at 0.0106).
# All brought to the installed trims first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p17/x2/p2" a1 bamp01 a1 bamp02 a1 bamp03 a1 bamp04 c2 ampb01
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" \
       bamp01 bamp02 bamp03 bamp04 ampb01 ;;
esac
