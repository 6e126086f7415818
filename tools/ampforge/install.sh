#!/usr/bin/env bash
# Installs a trained set of amplifier models and remakes everything measured on them:
# the models (from RUN/p1/out, or with PASS 2 from RUN/p2/out where a second pass is done), their capture
# point, the first model loudness table, the voicing EQ gain table, levelforge's tables and trims (applied to the files), the
# README's model table and the golden render.
# Usage: tools/ampforge/install.sh RUN [PASS] [VARIANTS]   (RUN a twopass.py run directory; PASS 1 or 2;
#        VARIANTS the voiced variants as four 0/1 flags by bank + 2 * boost, default "1 1 1 1")
# Needs the test build (build/test) configured; about 15 minutes on six threads.
set -euo pipefail
cd "$(dirname "$0")/../.."
run=$(realpath "$1")
prefer=${2:-1}
read -r -a voiced <<< "${3:-1 1 1 1}"
legacy=resources/assets/main/legacy
models=()
for v in amp bamp ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do models+=("${v}0$p"); done; done

# The installed set's training figures, gathered for the report.
figures="$run/installed"
rm -rf "$figures" && mkdir -p "$figures"
for m in "${models[@]}"; do
  pass=$prefer
  [ -f "$run/p$pass/out/$m.nam" ] && [ ! -f "$run/p$pass/work/$m.ckpt" ] || pass=1
  [ -f "$run/p$pass/out/$m.nam" ] && [ ! -f "$run/p$pass/work/$m.ckpt" ] \
    || { echo "install: $m has no finished file in $run"; exit 1; }
  cp "$run/p$pass/out/$m.nam" "$legacy/$m.nam"
  ln -s "$run/p$pass/work/$m.report.json" "$run/p$pass/work/$m.reference-model.f32" "$figures/"
  echo "$m <- p$pass"
done

flags=$(printf '%s, ' "${voiced[@]/1/true}"); flags=${flags//0/false}
sed -i "s/static constexpr bool shipped\[4\] { .* };/static constexpr bool shipped[4] { ${flags%, } };/" \
  tools/ampforge/ForgeModels.cpp
grep -q "shipped\[4\] { ${flags%, } }" tools/ampforge/ForgeModels.cpp

build=${KORVEX_FORGE_BUILD_DIR:-build/forge-tools}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ampforge
ampforge=$(realpath "$build/tools/ampforge/ampforge")
# The first table from the models' own output on the reference clip, as forge.sh makes it; levelforge remakes it.
"$ampforge" table "$figures" processor/ModelLoudnessTable.h

cmake --build build/test --target korvex_voicing
nice -n 10 build/test/tools/voicing/korvex_voicing

# levelforge twice: the second run, on the retrimmed files, moves the trims by hundredths of a dB.
for pass in 1 2; do
  tools/levelforge/levelforge.sh
  /usr/bin/python3 tools/ampforge/trainer/retrim.py "$legacy" --trims build/levelforge-trims.json \
    --only "${models[@]}"
done

/usr/bin/python3 tools/ampforge/trainer/report.py "$figures" "$ampforge" "$legacy" \
  > "$run/report.md"
/usr/bin/python3 tools/ampforge/trainer/readme_table.py "$run/report.md"

cmake --build build/test --target processor_tests
KORVEX_UPDATE_GOLDEN=1 build/test/tests/processor/processor_tests --gtest_filter='GoldenRender.*'
echo "installed; measure with tools/rigcheck/rigcheck.py, then run the whole suite"
