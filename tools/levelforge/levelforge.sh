#!/usr/bin/env bash
# Measures the chain and rewrites processor/ToneStackWeights.h and processor/LevelTableData.h.
# Usage: tools/levelforge/levelforge.sh   (about 20 s after the build; see README.md)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KORVEX_LEVELFORGE_BUILD_DIR:-build/levelforge}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$build" --target levelforge
nice -n 10 "$build/tools/levelforge/levelforge" . 6
