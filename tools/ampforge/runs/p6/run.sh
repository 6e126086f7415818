#!/usr/bin/env bash
# The sixth pass: the fifth pass's installed models, fine-tuned to a darker capture point.
# The output voicing network's gains of amp, bank and boost fitted again by voice.py from the rig as the
# fifth pass's models play it (`voice.py rig-fifth.json --taken-out tools/ampforge/ReferenceAmp.cpp`),
# so that their top falls as a miked amplifier's does; bank + boost keeps its gains and its models.
# Apply voicing-gains.patch before the captures and the install.
#   e: every amp, bamp and ampb model from its installed file (`--init-own resources/assets/main/legacy
#      --head-refit`), 2000 steps at 1e-3 with stage d's loss (guitar ESR + 0.1 x steady sines <= 2 kHz
#      + 40 x their non-harmonic term + 2.5 x the treble alias term).
# Usage: run.sh CAPTURES RUN FIFTH_RUN [WORKERS]   (FIFTH_RUN: the fifth pass's run, for bampb's figures)
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` of all 36 models with this tree
#   (the capture trims are the installed ones, so the installed files match them).
# Then `install.sh RUN/x 2`.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
fifth=$(realpath "$3")
workers=${4:-27}
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../../../..")
train="$root/tools/ampforge/trainer/train.py"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"
. "$here/../stage_dirs.sh"
link_stage "$captures" "$run" e

stage_e() {
  OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/e/work" "$run/e/out" --models "$1" --threads 1 \
    --ampforge "$KORVEX_AMPFORGE" --resume --init-own "$root/resources/assets/main/legacy" --head-refit \
    --steps 2000 --lr 1e-3 --tone-weight 0.1 --tone-max-hz 2000 --alias-weight 40 --treble-alias-weight 2.5 \
    >> "$run/e/$1.out" 2>&1
}
export -f stage_e
export run train root KORVEX_AMPFORGE
for v in amp bamp ampb; do for p in 1 2 3 4 5 6 7 8 9; do printf "%s0%d\n" $v $p; done; done \
  | xargs -P "$workers" -I{} bash -c 'stage_e {}'

# install.sh's layout: bampb keeps its installed files and their figures (the fifth pass's stage d).
link_stage "$captures" "$run" x/p2
ln -sfn ../e "$run/x/p1"
for f in "$run"/e/out/*.nam; do
  m=$(basename "$f" .nam)
  ln -sfn "../../../e/out/$m.nam" "$run/x/p2/out/$m.nam"
  ln -sfn "../../../e/work/$m.report.json" "$run/x/p2/work/$m.report.json"
done
for p in 1 2 3 4 5 6 7 8 9; do
  cp "$root/resources/assets/main/legacy/bampb0$p.nam" "$run/x/p2/out/"
  cp "$fifth/d/work/bampb0$p.report.json" "$run/x/p2/work/"
done
/usr/bin/python3 "$here/../p4/replay.py" "$run/x/p2"
