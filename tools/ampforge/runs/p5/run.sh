#!/usr/bin/env bash
# The fifth pass: the voiced models in chains of neighbours, each chain's first model from nothing.
#   a: the guitar's ESR alone on the voiced captures; a chain's first model from nothing at 4e-3
#      (FIRST steps below), every other model from its predecessor's stage-a file at 2e-3, 3000 steps;
#   b: after its chain's stage a, each model from its own stage-a file with the third pass's loss at 5e-4
#      (guitar ESR + 0.1 x steady sines <= 2 kHz + 5 x their non-harmonic term + W x the treble alias term).
# Usage: run.sh CAPTURES RUN STOP_UNIX_TIME [WORKERS]
#   CAPTURES: `ampforge corpus 1` + `KORVEX_FORGE_VOICED=1 ampforge render` output (36 amplifier models);
#   RUN: gets a/{work,out} and b/{work,out}; the same command again continues where it stopped
#   (finished files are skipped, a stopped model goes on from RUN/<stage>/work/<model>.ckpt).
# Needs KORVEX_AMPFORGE (the ampforge binary). No model starts within a minute of the stop time.
set -euo pipefail
captures=$(realpath "$1")
run=$(realpath -m "$2")
stop=$3
workers=${4:-6}
here=$(dirname "$(realpath "$0")")
train="$(realpath "$here/../../trainer/train.py")"
: "${KORVEX_AMPFORGE:?set KORVEX_AMPFORGE to the ampforge binary}"

. "$here/../stage_dirs.sh"
make_stage_dirs "$captures" "$run"

# Bank on first (the shipped files are the poorest start there), bank off last.
chains=(
  "bampb01:8000 bampb02 bampb03 bampb04"
  "bampb05:8000 bampb06 bampb07 bampb08 bampb09"
  "ampb01:5000 ampb02 ampb03 ampb04"
  "ampb05:5000 ampb06 ampb07 ampb08 ampb09"
  "bamp01:7000 bamp02 bamp03 bamp04"
  "bamp05:7000 bamp06 bamp07 bamp08 bamp09"
  "amp01:5000 amp02 amp03 amp04 amp05 amp06 amp07"
  "amp08:6000 amp09"
)

late() { [ "$(date +%s)" -ge $((stop - 60)) ]; }

chain() {
  local common=(--threads 1 --ampforge "$KORVEX_AMPFORGE" --resume --stop-at "$stop" --checkpoint-seconds 300)
  local prev="" names=() item m
  for item in "$@"; do
    m=${item%%:*}
    names+=("$m")
    late && return 0
    if [ -z "$prev" ]; then
      OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/a/work" "$run/a/out" --models "$m" "${common[@]}" \
        --first-steps "${item#*:}" --tone-weight 0 --alias-weight 0 >> "$run/a/$m.out" 2>&1 || return 0
    else
      OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/a/work" "$run/a/out" --models "$m" "${common[@]}" \
        --init "$run/a/out/$prev.nam" --first-steps 3000 --lr 2e-3 --tone-weight 0 --alias-weight 0 \
        >> "$run/a/$m.out" 2>&1 || return 0
    fi
    prev=$m
  done
  # Stage b, the most driven profile first (the rig measures aliasing at profile 9).
  for m in $(printf '%s\n' "${names[@]}" | sort -r); do
    local b_steps=1500 treble=0.3
    case $m in ampb*|bampb*) b_steps=2000 treble=0.4 ;; esac
    late && return 0
    OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/b/work" "$run/b/out" --models "$m" "${common[@]}" \
      --init-own "$run/a/out" --steps "$b_steps" --lr 5e-4 --tone-weight 0.1 --tone-max-hz 2000 \
      --alias-weight 5 --treble-alias-weight "$treble" >> "$run/b/$m.out" 2>&1 || return 0
  done
}
export -f chain late
export run stop train KORVEX_AMPFORGE
# shellcheck disable=SC2086
printf '%s\n' "${chains[@]}" | xargs -P "$workers" -I{} bash -c 'chain {}'
