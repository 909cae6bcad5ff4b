# shellcheck shell=bash
# What the headless sessions' start scripts share; they source it.

# The user's folders under HOME, a private session bus and one standing in for
# the system bus (their pids in RUN/bus.pids), exported here and written to
# RUN/env.sh for the session's clients with the compositor's socket.
# Usage: start_buses RUN DESKTOP WAYLAND-SOCKET
start_buses() {
    local run=$1 desktop=$2 socket=$3
    export HOME XDG_RUNTIME_DIR=$run XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    unset DISPLAY WAYLAND_DISPLAY
    read -r SES_ADDR SES_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
    read -r SYS_ADDR SYS_PID < <(dbus-daemon --session --fork --address="unix:path=$run/system-bus" \
        --print-address=1 --print-pid=1 | paste -sd' ')
    echo "$SES_PID $SYS_PID" > "$run/bus.pids"
    export DBUS_SESSION_BUS_ADDRESS=$SES_ADDR DBUS_SYSTEM_BUS_ADDRESS=$SYS_ADDR XDG_SESSION_TYPE=wayland \
        XDG_CURRENT_DESKTOP=$desktop
    cat > "$run/env.sh" <<EOT
export HOME='$HOME' XDG_RUNTIME_DIR='$run' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_DATA_HOME='$XDG_DATA_HOME'
export DBUS_SESSION_BUS_ADDRESS='$SES_ADDR' DBUS_SYSTEM_BUS_ADDRESS='$SYS_ADDR' XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=$desktop WAYLAND_DISPLAY=$socket
EOT
}

# Sets XD to the display the compositor's XWayland took, or ends the script
# with the compositor's log: it takes the first free display and says which
# nowhere but in its XWayland's command line.
# Usage: find_xwayland_display COMPOSITOR-PID COMPOSITOR-NAME LOG
find_xwayland_display() {
    local c
    XD=""
    for _ in $(seq 200); do
        for c in $(pgrep -P "$1" -x Xwayland); do
            XD=$(tr '\0' '\n' < "/proc/$c/cmdline" | grep -m1 '^:[0-9]*$' || true)
        done
        [ -n "$XD" ] && break
        sleep 0.1
    done
    [ -n "$XD" ] || { echo "$2 started no XWayland" >&2; cat "$3" >&2; exit 1; }
}
