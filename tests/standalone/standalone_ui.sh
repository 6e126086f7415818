#!/usr/bin/env bash
# The standalone a player starts, under Xvfb against a dummy JACK server with a private HOME:
# the window's own "Options" button is hidden, the editor's settings button opens the audio/MIDI
# settings dialog (a second click brings that one to the front), the close button ends the program
# cleanly, and the input mute: on at the first start, the user's saved choice on later starts.
set -u
app="$1"
server="korvex-ui-$$"
. "$(dirname "$0")/../common/headless.sh"

headless_xvfb 90 140 1600x1000x24 || exit 1
headless_jack "$server" 256
headless_wait "$server" || exit 1
settings="$work/home/.config/Korvex.settings"
failed=0
check() { if eval "$1"; then echo "[  ok  ] $2"; else echo "[ FAIL ] $2"; failed=$((failed + 1)); fi; }
x() { DISPLAY="$display" "$@"; }
windows() { x xwininfo -root -children | sed -n 's/^ *\([0-9]*\) child.*/\1/p'; }
mute_saved() { sed -n 's/.*name="shouldMuteInput" val="\([^"]*\)".*/\1/p' "$settings" 2>/dev/null; }

# One run: start, find the window, run the checks given, close with the title bar's close button.
run() {
    headless_standalone "$app" "$server" 60 || { failed=$((failed + 1)); return; }
    local wid=""
    for _ in $(seq 1 40); do
        wid=$(x xdotool search --onlyvisible --name '^Korvex$' 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.25
    done
    [ -n "$wid" ] || { echo "[ FAIL ] no Korvex window"; failed=$((failed + 1)); return; }
    sleep 1.5
    eval "$(x xdotool getwindowgeometry --shell "$wid")"
    border=$(( (WIDTH - 1100) / 2 ))
    ex=$(( X + border )) ey=$(( Y + HEIGHT - border - 675 ))
    "$@"
    # A sanitizer build is still building the other pages' art on the message thread for several
    # seconds after the window shows, and a click taken in that time may not reach the button: a
    # second and third click, 10 s apart, before the check fails.
    for _ in 1 2 3; do
        x xdotool mousemove $(( X + WIDTH - border - 14 )) $(( Y + border + 12 )) click 1
        for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.25; done
        kill -0 "$app_pid" 2>/dev/null || break
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "[ FAIL ] the close button did not end the program"; failed=$((failed + 1))
        kill -INT "$app_pid"; sleep 2
    else
        wait "$app_pid"; local status=$?
        check "[ $status = 0 ]" "the program exited cleanly on close (status $status)"
    fi
    grep -v "BadAtom" "$work/app.log" | grep -i "assert\|error" && failed=$((failed + 1))
}

settings_shown() { [ "$(x xdotool search --onlyvisible --name '^Audio/MIDI Settings$' | wc -l)" = 1 ]; }

# The preset bar's settings button, design (1486, 134, 28, 28) at scale 0.5. Like the close
# button, a click taken while a sanitizer build is still building art may be lost: up to three
# clicks, 10 s apart, each only while no dialog shows.
open_settings() {
    for _ in 1 2 3; do
        x xdotool mousemove $(( ex + 750 )) $(( ey + 74 )) click 1
        for _ in $(seq 1 40); do settings_shown && return; sleep 0.25; done
    done
}

first_start() {
    local before
    before=$(windows)
    # Where the window's own Options button sits, at the left of the title bar.
    x xdotool mousemove $(( X + border + 30 )) $(( Y + border + 12 )) click 1
    sleep 0.7
    check "[ $(windows) = $before ]" "the window's Options button is hidden (a click there opens no menu)"
    x xdotool key Escape
    open_settings
    check "[ \$(x xdotool search --onlyvisible --name '^Audio/MIDI Settings\$' | wc -l) = 1 ]" "the settings button opens the audio/MIDI settings dialog"
    x xdotool mousemove $(( ex + 750 )) $(( ey + 74 )) click 1
    sleep 0.7
    check "[ \$(x xdotool search --onlyvisible --name '^Audio/MIDI Settings\$' | wc -l) = 1 ]" "a second click opens no second dialog"
    local dialog
    dialog=$(x xdotool search --onlyvisible --name '^Audio/MIDI Settings$' | head -1)
    [ -n "$dialog" ] && x xdotool windowfocus "$dialog" key Escape
    sleep 0.5
}

# Asked to quit (as a desktop session's logout does) while the settings dialog is open: the
# program ends cleanly (the dialog's device panel must go before the device manager it shows).
quit_with_settings_open() {
    open_settings
    kill -INT "$app_pid"
    for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.25; done
}

run first_start
check "[ \"$(mute_saved)\" = 1 ]" "the first start mutes the input against feedback (saved shouldMuteInput $(mute_saved))"

# The user unmuted it and quit: the next start keeps the input live.
sed -i 's/name="shouldMuteInput" val="1"/name="shouldMuteInput" val="0"/' "$settings"
run true
check "[ \"$(mute_saved)\" = 0 ]" "a later start honours the saved unmute (saved shouldMuteInput $(mute_saved))"

run quit_with_settings_open

echo "$failed check(s) failed"
exit $failed
