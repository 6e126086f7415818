#!/usr/bin/env bash
# Starts the standalone under Xvfb against a dummy JACK server with a private HOME, checks that it
# stays up and joins JACK, then asks it to quit (SIGINT) and expects a clean exit.
set -u
app="$1"
server="korvex-smoke-$$"
. "$(dirname "$0")/../common/headless.sh"

headless_xvfb 90 140 1280x1024x24 || exit 1
headless_jack "$server" 256
headless_wait "$server" || exit 1

headless_standalone "$app" "$server" 40 || exit 1

sleep 3
kill -0 "$app_pid" 2>/dev/null || { echo "the standalone died while running"; cat "$work/app.log"; exit 1; }

# Unplug and replug its ports one at a time, as a user does in a patchbay: every count of active
# channels on each side in turn.
export JACK_DEFAULT_SERVER="$server"
for side in "Korvex:out_1 system:playback_1" "Korvex:out_2 system:playback_2" \
            "system:capture_1 Korvex:in_1" "system:capture_2 Korvex:in_2"; do
    jack_disconnect $side; sleep 0.3
done
for side in "system:capture_1 Korvex:in_1" "Korvex:out_1 system:playback_1" \
            "system:capture_2 Korvex:in_2" "Korvex:out_2 system:playback_2"; do
    jack_connect $side; sleep 0.3
done
kill -0 "$app_pid" 2>/dev/null || { echo "the standalone died while its ports were replugged"; cat "$work/app.log"; exit 1; }

kill -INT "$app_pid"
for _ in $(seq 1 40); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$app_pid" 2>/dev/null; then echo "the standalone did not quit"; exit 1; fi
wait "$app_pid"; status=$?
grep -v "BadAtom" "$work/app.log"
[ "$status" = 0 ] || { echo "the standalone exited with $status"; exit 1; }
echo "standalone ran and quit cleanly"
