#!/usr/bin/env bash
# Instructions per frame that KorvexAudioProcessor::processBlock executes, counted by callgrind on
# chain_bench, for a few cases of the whole chain.
#
#   tools/structure/chain_instructions.sh [BUILD_DIR] [SECONDS] [CASE...]
#
# BUILD_DIR defaults to build/test (it must hold chain_bench), SECONDS to 1, the cases to amp-48k,
# chain-default, chain-all and tuner (every one runs at 48 kHz in blocks of 128). Only the calls of
# processBlock are counted (prepare, model loading and the other threads are not); the figure is
# deterministic for a given build, so two revisions compare on it even on a busy machine.
set -euo pipefail

build=${1:-build/test}
seconds=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(amp-48k chain-default chain-all tuner)

bench="$build/bench/chain/chain_bench"
[ -x "$bench" ] || { echo "no $bench: build the chain_bench target first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=48000
block=128
frames=$(python3 -c "import math; print(math.ceil($seconds * $rate / $block) * $block)")

printf '%-18s %14s %10s\n' case instructions per-frame
for c in "${cases[@]}"; do
    out="$work/$c.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='KorvexAudioProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)' \
        "$bench" --seconds "$seconds" --case "$c" >"$work/$c.log" 2>&1 || { cat "$work/$c.log" >&2; exit 1; }
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
    printf '%-18s %14s %10.1f\n' "$c" "$total" "$(python3 -c "print($total / $frames)")"
done
