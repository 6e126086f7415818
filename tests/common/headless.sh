# Sourced by the scripts that run the program headless. Sourcing it makes a `work` folder (the
# servers' and the program's logs) and a `pids` array; both are cleaned up on exit.
# Never let a JACK client start a server of its own.
export JACK_NO_START_SERVER=1
work=$(mktemp -d)
pids=()
# Caches and settings of the libraries the programs load go under `work`, never into the tree,
# even when a run clears HOME.
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
headless_cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap headless_cleanup EXIT

# headless_xvfb FIRST LAST SIZE: starts Xvfb on the first free display in FIRST..LAST and sets
# `display`. Keep ranges away from :0, which JUCE connects to when DISPLAY is unset. X servers of
# other roots on this machine share the abstract socket names (/proc/net/unix), not /tmp, and a
# client connects through the abstract socket first: a display is free only when both are.
headless_xvfb() {
    display=""
    local n pid _ lock
    # One run at a time picks its display: two that start together would both see the same free one,
    # and the one whose server lost would take the other's for its own.
    exec {lock}>/tmp/korvex-headless-x.lock
    flock "$lock"
    x_socket() { grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null; }
    for n in $(seq "$1" "$2"); do
        { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || x_socket "$n"; } && continue
        Xvfb ":$n" -screen 0 "$3" -nolisten tcp >"$work/xvfb.log" 2>&1 {lock}>&- &
        pid=$!
        # A run that took the display meanwhile makes this server exit at once: try the next.
        for _ in $(seq 1 120); do
            kill -0 "$pid" 2>/dev/null || break
            if x_socket "$n"; then display=":$n"; pids+=("$pid"); exec {lock}>&-; return 0; fi
            sleep 0.25
        done
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    exec {lock}>&-
    echo "no free X display" >&2
    return 1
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

# headless_standalone APP SERVER TRIES: starts the standalone with a private HOME on `display`
# against SERVER, sets `app_pid`, and waits up to TRIES quarter-seconds until it joins JACK.
headless_standalone() {
    mkdir -p "$work/home"
    HOME="$work/home" DISPLAY="$display" JACK_DEFAULT_SERVER="$2" "$1" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    local _
    for _ in $(seq 1 "$3"); do
        kill -0 "$app_pid" 2>/dev/null || { echo "the standalone exited early" >&2; cat "$work/app.log" >&2; return 1; }
        if JACK_DEFAULT_SERVER="$2" jack_lsp 2>/dev/null | grep -q "^Korvex:"; then return 0; fi
        sleep 0.25
    done
    echo "the standalone did not join JACK" >&2
    cat "$work/app.log" "$work/jackd.log" >&2 2>/dev/null
    return 1
}
