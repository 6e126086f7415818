#!/usr/bin/env bash
# Rebuilds every embedded model and the model loudness table from nothing:
# corpus, captures of the reference amplifier, training, table.
# Usage: tools/ampforge/forge.sh [WORK_DIR]   (60 to 90 minutes on 6 cores; see README.md)
# Needs: scripts/setup-forge (PyTorch and NumPy for /usr/bin/python3).
# KORVEX_FORGE_VOICED=1 captures through the output voicing network (see README.md); the trainer
# uses the corpus's tones part and writes every model with zero output at zero input.
# KORVEX_FORGE_TRAIN_ARGS: more trainer options (e.g. "--tone-weight 0 --alias-weight 0 --deadline T").
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-build/forge}
build=${KORVEX_FORGE_BUILD_DIR:-build/forge-tools}
out=resources/assets/main/legacy
seed=1
steps=1800        # per model, starting from the previous model of its chain
first_steps=2800  # for the first model of a chain

mkdir -p "$work" "$out"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ampforge
ampforge=$(realpath "$build/tools/ampforge/ampforge")

"$ampforge" corpus "$seed" "$work"
nice -n 10 "$ampforge" render "$work" 6

# Six chains, one thread each; a chain's models are close in sound so each
# starts from its predecessor.
chains=(
  "amp01 amp02 amp03 amp04 amp05 amp06 amp07"
  "amp08 amp09 ampb09 ampb08 ampb07 ampb06 ampb05"
  "ampb01 ampb02 ampb03 ampb04 pedal1 pedal2"
  "bamp01 bamp02 bamp03 bamp04 bamp05 bamp06 bamp07"
  "bamp08 bamp09 bampb09 bampb08 bampb07 bampb06 bampb05"
  "bampb01 bampb02 bampb03 bampb04 pedal3 pedal4"
)
pids=()
for chain in "${chains[@]}"; do
  # shellcheck disable=SC2086
  OMP_NUM_THREADS=1 nice -n 10 /usr/bin/python3 tools/ampforge/trainer/train.py "$work" "$out" \
    --models $chain --threads 1 --steps "$steps" --first-steps "$first_steps" --ampforge "$ampforge" \
    ${KORVEX_FORGE_TRAIN_ARGS:-} &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

"$ampforge" table "$work" processor/ModelLoudnessTable.h
/usr/bin/python3 tools/ampforge/trainer/report.py "$work" "$ampforge" > "$work/report.md"
# The README's model table is the report.
/usr/bin/python3 tools/ampforge/trainer/readme_table.py "$work/report.md"
echo "models in $out, table in processor/ModelLoudnessTable.h, figures in tools/ampforge/README.md"
