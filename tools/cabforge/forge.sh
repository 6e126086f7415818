#!/usr/bin/env bash
# Rebuilds the cabinet designer's embedded data and the three legacy cabinet files (a few seconds).
# Usage: tools/cabforge/forge.sh   (see README.md)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KORVEX_FORGE_BUILD_DIR:-build/forge-tools}

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target cabforge
"$build/tools/cabforge/cabforge" responses .
# The legacy files come from the designer itself, so it is rebuilt with the new data first.
cmake --build "$build" --target cabforge
"$build/tools/cabforge/cabforge" legacy .
"$build/tools/cabforge/cabforge" report
