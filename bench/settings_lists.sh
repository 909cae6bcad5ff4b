#!/usr/bin/env bash
# The list pages of the settings program: sorting a 10,000-row list, the folder search
# over 10,000 files against find, and the preview of a 24-megapixel JPEG against djpeg,
# in the real window on a private Xvfb (bench/lists_bench.cpp does the timing). The
# 10,000-row window's start to its first paint is bench/settings_startup.py's.
# Usage: bench/settings_lists.sh BUILD_DIR PHOTO   (RUNS=n, default 7)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR PHOTO}
photo=$(cd "$(dirname "${2:?usage: $0 BUILD_DIR PHOTO}")" && pwd)/$(basename "$2")
prog=$(cd "$build/kestrine" && pwd)/
work=$(mktemp -d /tmp/kestrine-lists-bench-XXXXXX)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

home=$work/home
mkdir -p "$home/.config/kestrine" "$home/.local/share/kestrine" "$work/run"
chmod 700 "$work/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_RUNTIME_DIR=$work/run
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# 10,000 pictures in 20 folders (hard links of one), and a list of 10,000 lines.
tree=$work/tree
mkdir -p "$tree"
convert -size 8x8 xc:teal "$tree/seed.png"
python3 - "$tree" "$XDG_DATA_HOME/kestrine/$(id -un).lst" <<'PY'
import os, sys
tree, listfile = sys.argv[1], sys.argv[2]
for d in range(20):
    os.makedirs(f"{tree}/folder {d}")
    for f in range(500 if d else 499):
        os.link(f"{tree}/seed.png", f"{tree}/folder {d}/picture {f}.png")
with open(listfile, "wb") as out:
    for i in range(10000):
        out.write(b"/home/pictures/holidays %04d/picture %05d.jpg\r\n" % (i // 100, (i * 7919) % 10000))
PY
key='Software\Tolvik soft\Kestrine'
sqlite3 "$XDG_CONFIG_HOME/kestrine/registry.sqlite3" <<SQL
CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('$key');
INSERT INTO vals VALUES('$key', 'Language', 1, 'English.lng'), ('$key', 'ActivePage', 4, 1);
SQL

Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1280x800x24 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

"$build/bench/lists_bench" "$prog" "$tree" "$photo" "${RUNS:-7}"
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg)"
