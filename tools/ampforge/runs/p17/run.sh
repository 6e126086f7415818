#!/usr/bin/env bash
# The seventeenth pass: blends. Two files of one model trained from one start on different losses keep a
#   low ESR all the way between them (trainer/blend.py), while a sine's distortion moves with the blend:
#   a file that is too dirty on a case and one that is too clean on it meet inside it somewhere between.
#   a: bampb06, the installed file (110 Hz -12 dBFS at 2.0x) and the sixteenth's e2 (0.53x);
#   b: ampb04, the installed file (110 Hz -30 dBFS at 36x) and the thirteenth's a (fully clean there);
#   c: ampb03, the thirteenth's a (110 Hz -30 dBFS inside, 1 kHz -12 dBFS just short) and the
#      fourteenth's l1 (1 kHz -12 dBFS inside, ESR 0.0235).
#   d: bampb09 (profile 9's alias figures with cabinet 1 short of 10 dB under the filed ones), each part
#      of the network with its own share between the sixteenth's a1 and the fourteenth's b1
#      (trainer/blend_search.py on the rig's alias figures, the processor built with a-c installed).
#   Each blend is measured as a stage: train.py for one step at a rate of 1e-9 writes its report and
#   figures as a trained file's.
# Every file here plays at the captures' trims (the eleventh pass's): the installed files are brought to
# them first (the trims installed before this pass less the captures'), and match_trims.py before an install.
# Usage: [INSTALL=1|2] [STAGES="a b c" or "d"] run.sh CAP12 RUN P13 P14 P16
#   CAP12: the twelfth pass's captures; P13, P14, P16: those passes' states (state.tar.xz unpacked); the
#   sixteenth's capture-trims.h and last install layout (x2) are this pass's start.
set -euo pipefail
cap12=$(realpath "$1")
run=$(realpath -m "$2")
p13=$(realpath "$3")
p14=$(realpath "$4")
p16=$(realpath "$5")
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
legacy="$root/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
mkdir -p "$run"
[ -e "$run/capture-trims.h" ] || cp "$p16/capture-trims.h" "$run/capture-trims.h"

# blend_stage STAGE MODEL A DB_A B DB_B T: the blend at T in RUN/STAGE/in, measured into RUN/STAGE.
blend_stage() {
  local s=$1 m=$2
  link_stage "$cap12" "$run" "$s"
  mkdir -p "$run/$s/in"
  /usr/bin/python3 "$root/tools/ampforge/trainer/blend.py" "$3" "$5" "$7" "$run/$s/in/$m.nam" --db-a "$4" --db-b "$6"
  train_stage "$s" "$m" --init-own "$run/$s/in" --steps 1 --lr 1e-9
}

# search_stage STAGE MODEL A B BLEND_SEARCH_ARGS...: blend_search.py's file in RUN/STAGE/in, measured.
search_stage() {
  local s=$1 m=$2 a=$3 b=$4
  shift 4
  link_stage "$cap12" "$run" "$s"
  mkdir -p "$run/$s/in"
  OMP_NUM_THREADS=2 /usr/bin/python3 "$root/tools/ampforge/trainer/blend_search.py" "$run/$s/work" "$m" "$a" "$b" \
    "$run/$s/in/$m.nam" --ampforge "$KORVEX_AMPFORGE" --build "$root/build/test" "$@" > "$run/$s/search.log" 2>&1
  train_stage "$s" "$m" --init-own "$run/$s/in" --steps 1 --lr 1e-9
}

if [ "${INSTALL:-0}" = 0 ]; then
  for s in ${STAGES:-a b c}; do
    case $s in
      a) blend_stage a bampb06 "$legacy/bampb06.nam" -0.318 "$p16/e2/out/bampb06.nam" 0 0.5 & ;;
      b) blend_stage b ampb04 "$legacy/ampb04.nam" 1.591 "$p13/a/out/ampb04.nam" 0 0.6 & ;;
      c) blend_stage c ampb03 "$p13/a/out/ampb03.nam" 0 "$p14/l1/out/ampb03.nam" 0 0.35 & ;;
      # the targets: the filed figures less 10 dB (no cabinet at 997, 4999, 7001, 9973 Hz, then cabinet 1)
      d) search_stage d bampb09 "$p16/a1/out/bampb09.nam" "$p14/b1/out/bampb09.nam" --esr-max 0.0199 --rounds 2 \
           --trim 0.318 --alias -30.0 -26.1 -26.8 -20.3 -36.1 -37.3 -29.7 -11.5 & ;;
    esac
  done
  wait
fi

# The install (`install.sh LAYOUT 2`), on the sixteenth pass's: bampb06 from a (all four THD cases, at ESR
# 0.0180 against 0.0178), ampb04 from b (three cases, two before, at 0.0083 against 0.0086), ampb03 from c
# (three cases, one before, at 0.0127 against 0.0086: the one file over the median). All brought to the
# installed trims first.
case ${INSTALL:-0} in
  1) layout "$run/x" "$p16/x2/p2" a bampb06 b ampb04 c ampb03
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x/p2" "$run/capture-trims.h" bampb06 ampb04 ampb03 ;;
  # On the first: bampb09 from d.
  2) layout "$run/x2" "$run/x/p2" d bampb09
     /usr/bin/python3 "$here/../p12/match_trims.py" "$run/x2/p2" "$run/capture-trims.h" bampb09 ;;
esac
