#!/usr/bin/env bash
# Wake-ups of an idle standalone, per thread: the standalone runs under Xvfb against a dummy JACK
# server (48 kHz, 1024-frame period) with a private HOME; after it has settled, the voluntary and
# involuntary context switches of each of its threads (/proc/<pid>/task/*/status) are counted over
# a window and printed per second, busiest first, with the total.
#   tools/idlewake/idle_wakeups.sh <standalone binary> [window seconds = 5] [settle seconds = 5]
set -u
app="$1"
window="${2:-5}"
settle="${3:-5}"
server="korvex-idle-$$"
. "$(dirname "$0")/../../tests/common/headless.sh"

headless_xvfb 150 199 1280x1024x24 || exit 1
headless_jack "$server" 1024
headless_wait "$server" || exit 1

headless_standalone "$app" "$server" 80 || exit 1
app=$app_pid
# The pointer rests in a corner, off the window: hovering a control is not idle.
DISPLAY="$display" xdotool mousemove 1279 1023 >/dev/null 2>&1
sleep "$settle"

# One line per thread: tid, voluntary and involuntary switches so far, name.
snapshot() {
    for task in /proc/"$app"/task/*; do
        [ -r "$task/status" ] || continue
        awk -v tid="${task##*/}" -v name="$(tr ' ' '_' <"$task/comm")" \
            '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
             END { print tid, v, n, name }' "$task/status"
    done
}

snapshot >"$work/before"
start=$(date +%s.%N)
sleep "$window"
snapshot >"$work/after"
end=$(date +%s.%N)

echo "idle wake-ups per second over ${window} s (dummy JACK, 48 kHz, 1024-frame period): all, voluntary, involuntary"
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
awk -v seconds="$seconds" '
    NR == FNR { v[$1] = $2; n[$1] = $3; next }
    { dv = ($2 - (($1 in v) ? v[$1] : 0)) / seconds; dn = ($3 - (($1 in n) ? n[$1] : 0)) / seconds
      printf "%8.1f %8.1f %8.1f  %s (%s)\n", dv + dn, dv, dn, $4, $1 }' \
    "$work/before" "$work/after" | sort -k1,1 -g -r >"$work/rates"
cat "$work/rates"
awk '{ t += $1; v += $2; n += $3 } END { printf "%8.1f %8.1f %8.1f  all threads\n", t, v, n }' "$work/rates"
