#!/bin/bash
# A headless KDE Plasma session for the user running this: a private session
# bus (and one standing in for the system bus), KWin on virtual outputs
# without its permission checks (so a test may inject keys and take
# screenshots), and plasmashell.
# Writes RUN/env.sh for the session's clients; exits 0 once the shell answers.
# Usage: kde_session.sh RUN HOME KWIN [KWIN-ARGUMENT...]
# The arguments replace the one 1024x768 output; with --xwayland, env.sh also
# names the display KWin's XWayland took. KSCREEN_SETTINGS (kscreen-doctor's,
# such as output.Virtual-1.scale.2) are made before the shell starts: the
# shell's desktops keep their first logical size.
set -eu
R=$1 HOME=$2 KWIN=$3
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"
shift 3
[ $# -gt 0 ] || set -- --width 1024 --height 768
start_buses "$R" KDE wayland-kde
export WAYLAND_DISPLAY=wayland-kde
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$KWIN" --virtual "$@" --socket wayland-kde > "$R/kwin.log" 2>&1 &
KWIN_PID=$!
for _ in $(seq 200); do [ -S "$R/wayland-kde" ] && break; sleep 0.1; done
[ -S "$R/wayland-kde" ] || { echo "KWin did not start" >&2; cat "$R/kwin.log" >&2; exit 1; }
if [[ " $* " == *" --xwayland "* ]]; then
    find_xwayland_display "$KWIN_PID" "KWin" "$R/kwin.log"
    echo "export DISPLAY=$XD" >> "$R/env.sh"
fi
# Services the bus starts (the activity manager, the portal) must reach the compositor.
QT_QPA_PLATFORM=wayland dbus-update-activation-environment WAYLAND_DISPLAY QT_QPA_PLATFORM \
    XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR DBUS_SYSTEM_BUS_ADDRESS HOME XDG_CONFIG_HOME \
    XDG_DATA_HOME
if [ -n "${KSCREEN_SETTINGS:-}" ]; then
    # shellcheck disable=SC2086 # one word a setting
    QT_QPA_PLATFORM=wayland timeout 20 kscreen-doctor $KSCREEN_SETTINGS > "$R/kscreen.log" 2>&1 ||
        { echo "kscreen-doctor failed" >&2; cat "$R/kscreen.log" >&2; exit 1; }
fi
QT_QPA_PLATFORM=wayland plasmashell --no-respawn > "$R/plasmashell.log" 2>&1 &
for _ in $(seq 300); do
    qdbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript \
        'print(desktops().length)' 2>/dev/null | grep -q '^[1-9]' && exit 0
    sleep 0.1
done
echo "plasmashell did not answer" >&2
cat "$R/plasmashell.log" >&2
exit 1
