#!/usr/bin/env bash
# Runs every editor scenario of korvex_ui_harness on a private Xvfb display with a temporary HOME.
#   run_ui_scenarios.sh HARNESS GOLDENS_DIR OUT_DIR             compare the goldens, run the scenarios
#   run_ui_scenarios.sh HARNESS GOLDENS_DIR OUT_DIR --write-goldens   rebuild the goldens only
#   run_ui_scenarios.sh HARNESS GOLDENS_DIR OUT_DIR --group N          run only group N of the scenarios
# The scenarios come in four groups of about equal time, so ctest runs them side by side, each on its
# own display.
# Failing golden comparisons leave actual_*.png and diff_*.png in OUT_DIR.
set -u
harness="$1" goldens="$2" out="$3" mode="${4:-}" only=""
[ "$mode" = "--group" ] && { only="${5:?--group needs a number}"; mode=""; }
. "$(dirname "$0")/../common/headless.sh"
mkdir -p "$out" "$work/home"
harness=$(realpath "$harness") goldens=$(realpath -m "$goldens") out=$(realpath "$out")
# Relative paths the program writes (as with HOME cleared below) land in the temporary folder.
cd "$work" || exit 1

headless_xvfb 150 199 2400x1500x24 || exit 1
export DISPLAY="$display"
export HOME="$work/home"
headless_wait || exit 1

failed=0
failures=()
current=1
group() { current=$1; }
step() {
    [ -z "$only" ] || [ "$only" = "$current" ] || return 0
    echo "== $*"
    "$harness" "$@" --out "$out" || { failed=$((failed + 1)); failures+=("$1"); }
}

if [ "$mode" = "--write-goldens" ]; then
    step goldens --placeholders --signal silence --goldens "$goldens" --write-goldens
    step panels --placeholders --signal silence --goldens "$goldens" --write-goldens
    step pages --placeholders --signal silence --goldens "$goldens" --write-goldens
    step tuner --placeholders --size 1100x675 --goldens "$goldens" --write-goldens
    step overlays --placeholders --size 1100x675 --signal silence --goldens "$goldens" --write-goldens
    step views --placeholders --signal silence --goldens "$goldens" --write-goldens
    step preset-bar --placeholders --size 1100x675 --signal silence --goldens "$goldens" --write-goldens
    exit $failed
fi

group 1
step goldens --placeholders --signal silence --goldens "$goldens"
step panels --placeholders --signal silence --goldens "$goldens"
step snapshot --size 2200x1350 --signal sine:-12:440
step snapshot --size 1100x675 --hide-asset "revision/pages/BG ALL.png" --hide-asset "legacy/Korvex_GUI.json"
step snapshot --size 1100x675 --page 3 --hide-asset "revision/pages/origins.json" --hide-asset "revision/Pedalboard/board.json" --hide-asset "revision/pages/NO CAB.png" --hide-asset "revision/pages/CAB A.png"
step snapshot --size 1100x675 --page 0 --hide-asset "revision/Pedalboard/board.json" --hide-asset "revision/Pedalboard/base.png"
step snapshot --size 1920x1080 --hide-asset "revision/pages/origins.json" --hide-asset "revision/pages/KORVEX FEND PINK.png" --hide-asset "legacy/cab_button_off.png"
HOME="" step snapshot --size 1300x675 --signal cc:1:7
step tooltip --signal sine:-18:110
step callout --signal note:1:60
step dropdown --size 1100x675 --signal silence
step close-during-decode --size 2200x1350 --signal sine:-12:440
step reopen --count 50 --size 1100x675 --signal sine:-12:440
group 2
step pages --placeholders --signal silence --goldens "$goldens"
step bypass --size 1100x675 --signal sine:-12:110
step tuner --placeholders --size 1100x675 --goldens "$goldens"
step meters --size 1100x675 --signal sine:-12:440
step resize --signal sine:-12:440
group 3
step resize-settle --signal silence
step repaint-rate --signal silence

step panel-mouse --signal sine:-18:110
step pedal-mouse --signal silence
step drag-cost --signal sine:-12:440
step board --size 1100x675 --signal silence
step board-drag-cost --size 2200x1350 --signal sine:-12:440
step mic-switch --size 1100x675 --signal silence
step overlays --placeholders --size 1100x675 --signal silence --goldens "$goldens"
group 4
step midi-learn --size 1100x675 --signal cc:3:11
step mic-drag --size 1100x675 --signal silence
step band-drag --size 1100x675 --signal silence
step views --placeholders --signal silence --goldens "$goldens"
step input-learn --size 1100x675 --signal sine:-20:440
step preset-bar --placeholders --size 1100x675 --signal silence --goldens "$goldens"
step snapshot --size 1100x675 --page 3 --hide-asset "revision/microphones/anchors.json" --hide-asset "revision/microphones/SM57_Straight.png"
echo "$failed scenario(s) failed${failures[*]:+: ${failures[*]}}"
exit $failed
