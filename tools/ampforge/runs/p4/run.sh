#!/usr/bin/env bash
# The fourth pass: every amplifier model from its shipped file, in two stages per model.
#   a: the guitar's ESR alone on the voiced captures, head refitted first (--init-own --head-refit), 2e-3;
#   b: from its stage-a file, guitar ESR + 0.1 x steady sines <= 2 kHz + 5 x their non-harmonic term
#      + W x the treble alias term, 5e-4.
# Usage: run.sh CAPTURES RUN STOP_UNIX_TIME [WORKERS]
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` output (36 amplifier models);
#   RUN: gets a/{work,out} and b/{work,out}; the same command again continues where it stopped
#   (finished files are skipped, a stopped model goes on from RUN/<stage>/work/<model>.ckpt).
# Needs KORVEX_AMPFORGE (the ampforge binary). No job starts within a minute of the stop time.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
stop=$3
workers=${4:-8}
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../../../..")
train="$repo/tools/ampforge/trainer/train.py"
shipped="$repo/resources/assets/main/legacy"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"

. "$here/../stage_dirs.sh"
make_stage_dirs "$captures" "$run"

# Hardest first: profile 9, then the boosted variants.
order="bampb09 ampb09 bamp09 amp09"
for p in 8 7 6 5 4 3 2 1; do order="$order bampb0$p"; done
for p in 8 7 6 5 4 3 2 1; do order="$order ampb0$p"; done
for p in 8 7 6 5 4 3 2 1; do order="$order bamp0$p amp0$p"; done

job() {
  local m=$1 a_steps=3000 b_steps=1500 treble=0.3
  case $m in
    ampb*|bampb*) a_steps=4000 b_steps=2000 treble=0.4 ;;
  esac
  [ "$m" = bampb09 ] && a_steps=5000
  local common=(--models "$m" --threads 1 --ampforge "$KORVEX_AMPFORGE" --resume --stop-at "$stop"
                --checkpoint-seconds 300)
  [ "$(date +%s)" -lt $((stop - 60)) ] || return 0
  OMP_NUM_THREADS=1 nice -n 10 /usr/bin/python3 "$train" "$run/a/work" "$run/a/out" "${common[@]}" \
    --init-own "$shipped" --head-refit --steps "$a_steps" --lr 2e-3 --tone-weight 0 --alias-weight 0 \
    >> "$run/a/$m.out" 2>&1 || return 0
  [ "$(date +%s)" -lt $((stop - 60)) ] || return 0
  OMP_NUM_THREADS=1 nice -n 10 /usr/bin/python3 "$train" "$run/b/work" "$run/b/out" "${common[@]}" \
    --init-own "$run/a/out" --steps "$b_steps" --lr 5e-4 --tone-weight 0.1 --tone-max-hz 2000 \
    --alias-weight 5 --treble-alias-weight "$treble" >> "$run/b/$m.out" 2>&1 || return 0
}
export -f job
export run stop train shipped KORVEX_AMPFORGE
# shellcheck disable=SC2086
printf '%s\n' $order | xargs -P "$workers" -I{} bash -c 'job {}'
