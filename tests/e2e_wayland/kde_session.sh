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
shift 3
[ $# -gt 0 ] || set -- --width 1024 --height 768
export HOME XDG_RUNTIME_DIR=$R XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
unset DISPLAY WAYLAND_DISPLAY
read -r SES_ADDR SES_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
read -r SYS_ADDR SYS_PID < <(dbus-daemon --session --fork --address=unix:path=$R/system-bus \
    --print-address=1 --print-pid=1 | paste -sd' ')
echo "$SES_PID $SYS_PID" > "$R/bus.pids"
export DBUS_SESSION_BUS_ADDRESS=$SES_ADDR DBUS_SYSTEM_BUS_ADDRESS=$SYS_ADDR XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-kde
cat > "$R/env.sh" <<EOT
export HOME='$HOME' XDG_RUNTIME_DIR='$R' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_DATA_HOME='$XDG_DATA_HOME'
export DBUS_SESSION_BUS_ADDRESS='$SES_ADDR' DBUS_SYSTEM_BUS_ADDRESS='$SYS_ADDR' XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=wayland-kde
EOT
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$KWIN" --virtual "$@" --socket wayland-kde > "$R/kwin.log" 2>&1 &
KWIN_PID=$!
for _ in $(seq 200); do [ -S "$R/wayland-kde" ] && break; sleep 0.1; done
[ -S "$R/wayland-kde" ] || { echo "KWin did not start" >&2; cat "$R/kwin.log" >&2; exit 1; }
if [[ " $* " == *" --xwayland "* ]]; then
    # KWin takes the first free display and says which nowhere but in its
    # XWayland's command line.
    XD=""
    for _ in $(seq 200); do
        for c in $(pgrep -P "$KWIN_PID" -x Xwayland); do
            XD=$(tr '\0' '\n' < "/proc/$c/cmdline" | grep -m1 '^:[0-9]*$' || true)
        done
        [ -n "$XD" ] && break
        sleep 0.1
    done
    [ -n "$XD" ] || { echo "KWin started no XWayland" >&2; cat "$R/kwin.log" >&2; exit 1; }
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
