#!/bin/bash
# A headless GNOME Shell session for the user running this: a private session
# bus, one standing in for the system bus (the shell's login manager needs
# one), and the shell on virtual monitors. Writes RUN/env.sh for the session's
# clients; exits 0 once the shell has started and the overview it opens with
# is closed (within 15 s).
# Usage: gnome_session.sh RUN HOME [GNOME-SHELL-ARGUMENT...]
# With --xwayland among the arguments the shell starts XWayland (on the first
# free display) and env.sh names it; otherwise there is none.
set -eu
R=$1 HOME=$2
shift 2
HERE=$(cd "$(dirname "$0")" && pwd)
x11=--no-x11
args=()
for a in "$@"; do
    if [ "$a" = --xwayland ]; then x11=""; else args+=("$a"); fi
done
export HOME XDG_RUNTIME_DIR=$R XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
unset DISPLAY WAYLAND_DISPLAY
read -r SES_ADDR SES_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
read -r SYS_ADDR SYS_PID < <(dbus-daemon --session --fork --address=unix:path=$R/system-bus \
    --print-address=1 --print-pid=1 | paste -sd' ')
echo "$SES_PID $SYS_PID" > "$R/bus.pids"
export DBUS_SESSION_BUS_ADDRESS=$SES_ADDR DBUS_SYSTEM_BUS_ADDRESS=$SYS_ADDR XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=GNOME
cat > "$R/env.sh" <<EOT
export HOME='$HOME' XDG_RUNTIME_DIR='$R' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_DATA_HOME='$XDG_DATA_HOME'
export DBUS_SESSION_BUS_ADDRESS='$SES_ADDR' DBUS_SYSTEM_BUS_ADDRESS='$SYS_ADDR' XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-gnome
EOT
# No banner over the pictures the tests take.
gsettings set org.gnome.desktop.notifications show-banners false
gnome-shell --headless --wayland $x11 --wayland-display wayland-gnome "${args[@]}" \
    > "$R/gnome-shell.log" 2>&1 &
SHELL_PID=$!
for _ in $(seq 300); do grep -q 'GNOME Shell started' "$R/gnome-shell.log" && break; sleep 0.1; done
grep -q 'GNOME Shell started' "$R/gnome-shell.log" ||
    { echo "GNOME Shell did not start" >&2; cat "$R/gnome-shell.log" >&2; exit 1; }
if [ -z "$x11" ]; then
    # The shell takes the first free display and says which nowhere but in its
    # XWayland's command line.
    XD=""
    for _ in $(seq 200); do
        for c in $(pgrep -P "$SHELL_PID" -x Xwayland); do
            XD=$(tr '\0' '\n' < "/proc/$c/cmdline" | grep -m1 '^:[0-9]*$' || true)
        done
        [ -n "$XD" ] && break
        sleep 0.1
    done
    [ -n "$XD" ] || { echo "GNOME Shell started no XWayland" >&2; cat "$R/gnome-shell.log" >&2; exit 1; }
    echo "export DISPLAY=$XD XAUTHORITY=$(ls "$R"/.mutter-Xwaylandauth.* | head -1)" >> "$R/env.sh"
fi
# The overview opens with the shell, over the desktop.
python3 "$HERE/gnome_shell.py" leave-overview
