# shellcheck shell=bash
# An X display for the tests: Xvfb with an XEmbed tray host (trayer), a private HOME and
# XDG_RUNTIME_DIR, and two private session buses: the one every test gets, where no
# StatusNotifier host runs, and one with a StatusNotifier watcher (status-notifier-watcher) and
# host (gtk-sni-tray-standalone, its bar at the top of the screen) for the tests that ask for it.
# Sourced by scripts/test; display_start exports DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# VANTREL_TEST_SNI_BUS (the second bus's address) and VANTREL_DISPLAY_READY=1; display_stop
# ends what display_start started.

_display_pids=()

# display_wait SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds.
_display_wait() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.1
    done
}

# _display_ask_watcher BUS: whether the watcher knows of a host, "(<true>,)" or "(<false>,)";
# fails while no watcher serves its object.
_display_ask_watcher() {
    gdbus call --address "$1" --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered
}

_display_host_registered() {
    _display_ask_watcher "$1" | grep -q true
}

# _display_start_bus DIR NAME: a session bus of its own; sets _display_bus to its address.
_display_start_bus() {
    local output="$1/$2.address"
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$output" 2>"$1/$2.log" &
    _display_pids+=($!)
    if ! _display_wait 10 grep -q . "$output"; then
        echo "display_start: the session bus $2 did not start (see $1/$2.log)" >&2
        return 1
    fi
    _display_bus=$(head -n 1 "$output")
}

_display_has_tray() {
    xdotool search --classname trayer >/dev/null 2>&1 ||
        xdotool search --name '^panel$' >/dev/null 2>&1
}

display_start() {
    local dir=$1
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 0700 "$dir/home" "$dir/runtime"

    local fifo="$dir/displayfd"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -wr 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
    _display_pids+=($!)
    local number=""
    if ! read -r -t 10 number <"$fifo" || [ -z "$number" ]; then
        echo "display_start: Xvfb did not report a display within 10 s (see $dir/xvfb.log)" >&2
        display_stop
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=":$number"
    if ! _display_wait 10 xdpyinfo; then
        echo "display_start: X server $DISPLAY does not answer" >&2
        display_stop
        return 1
    fi

    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        trayer --edge top --align right --widthtype request --height 24 \
        --transparent false --tint 0xc0c0c0 >"$dir/trayer.log" 2>&1 &
    _display_pids+=($!)
    if ! _display_wait 10 _display_has_tray; then
        echo "display_start: the tray host has no window on $DISPLAY (see $dir/trayer.log)" >&2
        display_stop
        return 1
    fi

    local plain_bus sni_bus
    _display_start_bus "$dir" plain-bus || { display_stop; return 1; }
    plain_bus=$_display_bus
    _display_start_bus "$dir" sni-bus || { display_stop; return 1; }
    sni_bus=$_display_bus
    # The host's own watcher (gtk-sni-tray-standalone --watcher) takes its name before it serves
    # its object, and a host that registers in between is refused and ends: the watcher runs
    # on its own, and the host starts once it answers.
    DBUS_SESSION_BUS_ADDRESS="$sni_bus" status-notifier-watcher >"$dir/sni-watcher.log" 2>&1 &
    _display_pids+=($!)
    if ! _display_wait 10 _display_ask_watcher "$sni_bus"; then
        echo "display_start: no StatusNotifier watcher on $sni_bus (see $dir/sni-watcher.log)" >&2
        display_stop
        return 1
    fi
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" DBUS_SESSION_BUS_ADDRESS="$sni_bus" NO_AT_BRIDGE=1 \
        gtk-sni-tray-standalone --top --center --length '1 % 4' --no-strut \
        >"$dir/sni-host.log" 2>&1 &
    _display_pids+=($!)
    if ! _display_wait 15 _display_host_registered "$sni_bus"; then
        echo "display_start: no StatusNotifier host on $sni_bus (see $dir/sni-host.log)" >&2
        display_stop
        return 1
    fi

    export HOME="$dir/home"
    export XDG_RUNTIME_DIR="$dir/runtime"
    export DBUS_SESSION_BUS_ADDRESS="$plain_bus"
    export VANTREL_TEST_SNI_BUS="$sni_bus"
    export QT_QPA_PLATFORM=xcb
    export VANTREL_DISPLAY_READY=1
}

display_stop() {
    local pid
    for ((i = ${#_display_pids[@]} - 1; i >= 0; i--)); do
        pid=${_display_pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    _display_pids=()
    unset VANTREL_DISPLAY_READY VANTREL_TEST_SNI_BUS
}
