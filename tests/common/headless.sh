# Sourced by the scripts that run the program headless. The caller keeps a `pids` array (killed by
# its cleanup) and a `work` folder for the servers' logs.

# headless_xvfb FIRST LAST SIZE: starts Xvfb on the first free display in FIRST..LAST and sets
# `display`. Keep ranges away from :0, which JUCE connects to when DISPLAY is unset.
headless_xvfb() {
    display=""
    local n
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
    done
    [ -n "$display" ] || { echo "no free X display" >&2; return 1; }
    Xvfb "$display" -screen 0 "$3" -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
}

# headless_jack SERVER PERIOD: a dummy JACK server at 48 kHz, two channels each way.
headless_jack() {
    JACK_DEFAULT_SERVER="$1" jackd --no-realtime -d dummy -r 48000 -p "$2" -C 2 -P 2 >"$work/jackd.log" 2>&1 & pids+=($!)
}

# headless_wait [SERVER]: until the X server (and the JACK server, if named) answer. Both can take
# a while on a fresh machine (keymaps, font caches).
headless_wait() {
    local _
    for _ in $(seq 1 120); do
        if DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 \
            && { [ -z "${1:-}" ] || JACK_DEFAULT_SERVER="$1" jack_lsp >/dev/null 2>&1; }; then
            return 0
        fi
        sleep 0.25
    done
    echo "Xvfb or jackd did not come up" >&2
    cat "$work/xvfb.log" "$work"/jackd.log >&2 2>/dev/null
    return 1
}
