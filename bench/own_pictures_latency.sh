#!/usr/bin/env bash
# A change that gives each of two 1920x1080 monitors a 24-megapixel JPEG of its
# own (MonitorMode 3) against a change of one such JPEG on one 1920x1080 screen,
# each desktop with its own engine, requests alternating between them. Prints
# each latency, the medians and their ratio (target: at most 1.3).
# Usage: bench/own_pictures_latency.sh [BUILD_DIR] [CHANGES]
set -euo pipefail
build=${1:-build/default}
changes=${2:-9}
prog=$(cd "$build/kestrine" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"

pictures=("$work/big-1.jpg" "$work/big-2.jpg")
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "${pictures[0]}"
convert -size 6000x4000 -seed 5 plasma:fractal -quality 92 "${pictures[1]}"

# start_desktop NAME WxH: an X server and an engine, with a home of their own.
start_desktop() {
    local name=$1 size=$2 home="$work/$1" mode=1
    make_home "$home"
    start_xvfb "$size"
    local display=$xvfb_display
    if [ "$name" = two ]; then
        DISPLAY=$display xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null
        DISPLAY=$display xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
        mode=3
    fi
    printf '%s\r\n' "${pictures[@]}" > "$home/.local/share/kestrine/$(id -un).lst"
    cp "$home/.local/share/kestrine/$(id -un).lst" "$home/.local/share/kestrine/$(id -un).Random.lst"
    make_store "$home/.config/kestrine/registry.sqlite3" \
        "('$store_key', 'Count', 4, 2), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3), ('$store_key', 'MonitorMode', 4, $mode)"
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
[ -f "$work/two/.local/share/kestrine/Kestrine-right.bmp" ] || { echo "no second bitmap"; exit 1; }
python3 - "${one[*]}" "${two[*]}" <<'PY'
import statistics, sys
one = [float(v) for v in sys.argv[1].split()]
two = [float(v) for v in sys.argv[2].split()]
m1, m2 = statistics.median(one), statistics.median(two)
print("median: one picture on one monitor %.1f ms, two pictures on two monitors %.1f ms, "
      "ratio %.2f (target <= 1.30)%s" % (m1, m2, m2 / m1, "" if m2 / m1 <= 1.3 else "  MISSED"))
PY
