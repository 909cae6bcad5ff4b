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
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"

make_home "$work/home"
use_home "$work/home"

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
make_store "$XDG_CONFIG_HOME/kestrine/registry.sqlite3" \
    "('$store_key', 'Language', 1, 'English.lng'), ('$store_key', 'ActivePage', 4, 1)"

start_xvfb 1280x800
export DISPLAY=$xvfb_display

"$build/bench/lists_bench" "$prog" "$tree" "$photo" "${RUNS:-7}"
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg)"
