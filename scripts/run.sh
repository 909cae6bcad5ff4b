#!/usr/bin/env bash
# Starts Kestrine from the build's program folder.
# On a desktop: the engine (and the settings program when it is built) on it.
# Without a display: a virtual X server with a tray host, a demo home with
# sample pictures, one wallpaper change, and a screenshot of that desktop.
# Usage: scripts/run.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/default}
prog=$(cd "$build/kestrine" && pwd)
[ -x "$prog/kestrine" ] || { echo "run: $prog/kestrine is not built" >&2; exit 1; }

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$prog/kestrine" >/dev/null 2>&1 &
    echo "run: started the engine ($prog/kestrine, pid $!)"
    if [ -x "$prog/kestrine-ui" ]; then
        "$prog/kestrine-ui" >/dev/null 2>&1 &
        echo "run: started the settings program ($prog/kestrine-ui, pid $!)"
    fi
    exit 0
fi

demo=$(cd "$build" && pwd)/run-demo
rm -rf "$demo"
mkdir -p "$demo/home/.config/kestrine" "$demo/home/.local/share/kestrine" "$demo/pictures" "$demo/run"
chmod 700 "$demo/run"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_DATA_HOME="$demo/home/.local/share"
export XDG_RUNTIME_DIR="$demo/run" KESTRINE_WALLPAPER_BACKEND=x11
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

pids=()
# The programs end first (SIGTERM: their session ends), the X server last.
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

# -noreset keeps the root window's picture when the last client leaves.
Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1280x800x24 5>"$demo/display" 2>"$demo/xvfb.log" &
pids+=("$!")
for _ in $(seq 1 200); do [ -s "$demo/display" ] && break; sleep 0.1; done
[ -s "$demo/display" ] || { echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$demo/display")"
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=("$!")

# Sample pictures, larger and smaller than the screen.
convert -size 1920x1200 -seed 7 plasma:fractal "$demo/pictures/plasma.jpg"
convert -size 640x480 gradient:navy-orange "$demo/pictures/gradient.png"
convert -size 1600x900 pattern:hexagons -fill teal -colorize 40 "$demo/pictures/hexagons.bmp"

# The store and the list, as the settings program would save them.
store="$XDG_CONFIG_HOME/kestrine/registry.sqlite3"
list="$XDG_DATA_HOME/kestrine/$(id -un).lst"
printf '%s\r\n' "$demo/pictures/plasma.jpg" "$demo/pictures/gradient.png" \
    "$demo/pictures/hexagons.bmp" > "$list"
cp "$list" "${list%.lst}.Random.lst"
key='Software\Tolvik soft\Kestrine'
sqlite3 "$store" <<SQL
CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('Software'), ('Software\Tolvik soft'), ('$key');
INSERT INTO vals VALUES('$key', 'Count', 4, 3), ('$key', 'ChangeType', 4, 0),
    ('$key', 'Index', 4, -1), ('$key', 'ChangeOnStartup', 4, 0), ('$key', 'Language', 1, 'English.lng');
SQL

"$prog/kestrine" -next 2>"$demo/engine.log" &
pids+=("$!")
[ -x "$prog/kestrine-ui" ] && { "$prog/kestrine-ui" 2>"$demo/settings.log" & pids+=("$!"); }

current=""
for _ in $(seq 1 300); do
    current=$(sqlite3 -cmd '.timeout 5000' "$store" \
        "SELECT data FROM vals WHERE path='$key' AND name='Current'" 2>/dev/null) || current=""
    [ -n "$current" ] && break
    sleep 0.1
done
if [ -z "$current" ]; then
    echo "run: no wallpaper change happened; the engine said:" >&2
    cat "$demo/engine.log" >&2
    exit 1
fi
window=""
if [ -x "$prog/kestrine-ui" ]; then
    for _ in $(seq 1 100); do
        window=$(xdotool search --onlyvisible --name '^Kestrine UI v2.0$' 2>/dev/null | head -n1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "run: the settings window did not open; it said:" >&2; cat "$demo/settings.log" >&2; exit 1; }
fi
sleep 1
shot="$demo/screenshot.png"
import -window root "$shot"
echo "run: the engine changed the wallpaper to $current"
echo "run: screenshot of that desktop: $shot"

# In the settings window: "next wallpaper" (Ctrl+]), then closing it, which saves the
# settings and makes the engine read them again.
[ -n "$window" ] || exit 0
xdotool windowfocus --sync "$window" key ctrl+bracketright
before=$current
for _ in $(seq 1 300); do
    current=$(sqlite3 -cmd '.timeout 5000' "$store" \
        "SELECT data FROM vals WHERE path='$key' AND name='Current'" 2>/dev/null) || current=""
    [ "$current" != "$before" ] && break
    sleep 0.1
done
sleep 1
shot="$demo/screenshot-settings.png"
import -window root "$shot"
echo "run: the settings window's next wallpaper changed it to $current"
echo "run: screenshot with the settings window: $shot"
xdotool windowfocus --sync "$window" key alt+x
