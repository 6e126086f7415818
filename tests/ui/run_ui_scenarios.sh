#!/usr/bin/env bash
# Runs every editor scenario of korvex_ui_harness on a private Xvfb display with a temporary HOME.
#   run_ui_scenarios.sh HARNESS GOLDENS_DIR OUT_DIR             compare the goldens, run the scenarios
#   run_ui_scenarios.sh HARNESS GOLDENS_DIR OUT_DIR --write-goldens   rebuild the goldens only
# Failing golden comparisons leave actual_*.png and diff_*.png in OUT_DIR.
set -u
harness="$1" goldens="$2" out="$3" mode="${4:-}"
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out" "$work/home"

# A display well away from :0, which JUCE falls back to when DISPLAY is unset (tests running
# beside this one would otherwise open windows here), and from the standalone test's range.
display=""
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 2400x1500x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
export HOME="$work/home"
# xdotool's first call on a fresh server can be slow; make sure it answers before the scenarios.
ready=0
for _ in $(seq 1 120); do xdotool getdisplaygeometry >/dev/null 2>&1 && { ready=1; break; }; sleep 0.25; done
[ "$ready" = 1 ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

failed=0
step() {
    echo "== $*"
    "$harness" "$@" --out "$out" || failed=$((failed + 1))
}

if [ "$mode" = "--write-goldens" ]; then
    step goldens --placeholders --signal silence --goldens "$goldens" --write-goldens
    exit $failed
fi

step goldens --placeholders --signal silence --goldens "$goldens"
step snapshot --size 2200x1350 --signal sine:-12:440
step snapshot --size 1100x675 --hide-asset "revision/pages/BG ALL.png" --hide-asset "legacy/Korvex_GUI.json"
HOME="" step snapshot --size 1300x675 --signal cc:1:7
step tooltip --signal sine:-18:110
step callout --signal note:1:60
step reopen --count 50 --size 1100x675 --signal sine:-12:440

echo "$failed scenario(s) failed"
exit $failed
