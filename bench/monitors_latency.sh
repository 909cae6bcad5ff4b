#!/usr/bin/env bash
# A change on two monitors against a change on one: a 24-megapixel JPEG on a
# 1920x1080 screen, and on a 3840x1080 screen split into two 1920x1080 monitors
# (xrandr --setmonitor), each with its own engine, requests alternating
# between them. Prints each latency, the medians and their ratio (target: at
# most 1.2).
# Usage: bench/monitors_latency.sh [BUILD_DIR] [CHANGES]
set -euo pipefail
build=${1:-build/default}
changes=${2:-9}
prog=$(cd "$build/kestrine" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"

picture="$work/big.jpg"
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "$picture"

# start_desktop NAME WxH: an X server and an engine, with a home of their own.
start_desktop() {
    local name=$1 size=$2 home="$work/$1"
    make_home "$home"
    start_xvfb "$size"
    local display=$xvfb_display
    if [ "$name" = two ]; then
        DISPLAY=$display xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null
        DISPLAY=$display xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
    fi
    printf '%s\r\n' "$picture" > "$home/.local/share/kestrine/$(id -un).lst"
    cp "$home/.local/share/kestrine/$(id -un).lst" "$home/.local/share/kestrine/$(id -un).Random.lst"
    make_store "$home/.config/kestrine/registry.sqlite3" \
        "('$store_key', 'Count', 4, 1), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3)"
    (use_home "$home" && DISPLAY="$display" exec "$prog/kestrine" 2>"$home/engine.log") &
    pids+=("$!")
}

start_desktop one 1920x1080
start_desktop two 3840x1080
for name in one two; do python3 "$here/engine_request.py" "$work/$name/run/kestrine/Kestrine" 32770 0 >/dev/null; done
sleep 1
one=() two=()
for i in $(seq 1 "$changes"); do
    one+=("$(python3 "$here/engine_request.py" "$work/one/run/kestrine/Kestrine" 32769 23433)")
    two+=("$(python3 "$here/engine_request.py" "$work/two/run/kestrine/Kestrine" 32769 23433)")
    echo "change $i: one monitor ${one[-1]} ms, two monitors ${two[-1]} ms"
done
[ -f "$work/two/.local/share/kestrine/Kestrine.bmp" ] || { echo "no bitmap on two monitors"; exit 1; }
python3 - "${one[*]}" "${two[*]}" <<'PY'
import statistics, sys
one = [float(v) for v in sys.argv[1].split()]
two = [float(v) for v in sys.argv[2].split()]
m1, m2 = statistics.median(one), statistics.median(two)
print("median: one monitor %.1f ms, two 1920x1080 monitors %.1f ms, ratio %.2f (target <= 1.20)%s"
      % (m1, m2, m2 / m1, "" if m2 / m1 <= 1.2 else "  MISSED"))
PY
