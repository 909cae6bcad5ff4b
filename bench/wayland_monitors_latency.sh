#!/usr/bin/env bash
# A change on two Wayland outputs against a change on one: a 24-megapixel JPEG
# on a headless sway of one 1920x1080 output, and on one of two, each with its
# own engine, requests alternating between them. BACKEND is sway (the
# compositor's own bg) or swaybg (the clients the engine owns, as on other
# wlroots compositors). Prints each latency, the medians and their ratio
# (target: at most 1.2). As root, it runs as nobody: sway will not run as root.
# Usage: bench/wayland_monitors_latency.sh [BUILD_DIR] [CHANGES] [BACKEND]
set -euo pipefail
build=$(cd "${1:-build/default}" && pwd)
changes=${2:-9}
backend=${3:-sway}
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" = 0 ]; then
    exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME=/tmp \
        "$here/$(basename "$0")" "$build" "$changes" "$backend"
fi
prog="$build/kestrine"
. "$here/desktop.sh"

# start_sway_desktop NAME OUTPUTS PICTURE...: a headless sway of OUTPUTS
# 1920x1080 outputs side by side and an engine on it, with a home of their
# own under $work/NAME, as start_desktop makes them on X.
start_sway_desktop() {
    local name=$1 outputs=$2 home="$work/$1" i
    shift 2
    make_home "$home"
    printf 'xwayland disable\n' >"$home/sway.cfg"
    for i in $(seq 1 "$outputs"); do
        printf 'output HEADLESS-%d mode 1920x1080 position %d 0\n' "$i" $(((i - 1) * 1920)) >>"$home/sway.cfg"
    done
    XDG_RUNTIME_DIR="$home/run" HOME="$home" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$outputs" \
        WLR_LIBINPUT_NO_DEVICES=1 sway -c "$home/sway.cfg" 2>"$home/sway.log" &
    pids+=("$!")
    local wayland="" ipc=""
    for _ in $(seq 1 200); do
        wayland=$(cd "$home/run" && ls wayland-? 2>/dev/null | head -n1) || true
        ipc=$(ls "$home/run"/sway-ipc.* 2>/dev/null | head -n1) || true
        [ -n "$wayland" ] && [ -n "$ipc" ] && break
        sleep 0.1
    done
    [ -n "$wayland" ] || { echo "sway did not start: $(cat "$home/sway.log")"; exit 1; }
    local lists
    lists="$home/.local/share/kestrine/$(id -un)"
    printf '%s\r\n' "$@" >"$lists.lst"
    cp "$lists.lst" "$lists.Random.lst"
    make_store "$home/.config/kestrine/registry.sqlite3" \
        "('$store_key', 'Count', 4, $#), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3)"
    (use_home "$home" && unset DISPLAY &&
        KESTRINE_WALLPAPER_BACKEND=$backend WAYLAND_DISPLAY=$wayland SWAYSOCK=$ipc \
            exec "$prog/kestrine" 2>"$home/engine.log") &
    pids+=("$!")
}

picture="$work/big.jpg"
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "$picture"

start_sway_desktop one 1 "$picture"
start_sway_desktop two 2 "$picture"
alternate_changes "$changes"
sqlite3 "$work/two/.config/kestrine/registry.sqlite3" \
    "SELECT data FROM vals WHERE name = 'CurrentMonitors'" | grep -q HEADLESS-2 || {
    echo "the second output got no picture: $(cat "$work/two/engine.log")"
    exit 1
}
print_ratio "one output" "two 1920x1080 outputs ($backend)" 1.20
