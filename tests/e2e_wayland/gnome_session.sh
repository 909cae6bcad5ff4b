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
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$HERE/session_start.sh"
x11=--no-x11
args=()
for a in "$@"; do
    if [ "$a" = --xwayland ]; then x11=""; else args+=("$a"); fi
done
start_buses "$R" GNOME wayland-gnome
# No banner over the pictures the tests take.
gsettings set org.gnome.desktop.notifications show-banners false
gnome-shell --headless --wayland $x11 --wayland-display wayland-gnome "${args[@]}" \
    > "$R/gnome-shell.log" 2>&1 &
SHELL_PID=$!
for _ in $(seq 300); do grep -q 'GNOME Shell started' "$R/gnome-shell.log" && break; sleep 0.1; done
grep -q 'GNOME Shell started' "$R/gnome-shell.log" ||
    { echo "GNOME Shell did not start" >&2; cat "$R/gnome-shell.log" >&2; exit 1; }
if [ -z "$x11" ]; then
    find_xwayland_display "$SHELL_PID" "GNOME Shell" "$R/gnome-shell.log"
    echo "export DISPLAY=$XD XAUTHORITY=$(ls "$R"/.mutter-Xwaylandauth.* | head -1)" >> "$R/env.sh"
fi
# The overview opens with the shell, over the desktop.
python3 "$HERE/gnome_shell.py" leave-overview
