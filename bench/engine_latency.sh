#!/usr/bin/env bash
# The engine's idle cost and the latency of one change: a 24-megapixel JPEG
# fitted to a 1920x1080 screen (Xvfb), timed from the request to its answer
# (the engine answers when the change is over). Prints the resident memory
# while idle before and after the changes, the latency of each change, and
# the median against `rastrel convert` of the same file, run in turn with the
# changes (target: a change within 1.2 times the conversion).
# Usage: bench/engine_latency.sh [BUILD_DIR] [CHANGES]
set -euo pipefail
build=${1:-build/default}
changes=${2:-5}
prog=$(cd "$build/kestrine" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"

make_home "$work/home"
use_home "$work/home"
start_xvfb 1920x1080
export DISPLAY=$xvfb_display

picture="$work/big.jpg"
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "$picture"
printf '%s\r\n' "$picture" > "$XDG_DATA_HOME/kestrine/$(id -un).lst"
cp "$XDG_DATA_HOME/kestrine/$(id -un).lst" "$XDG_DATA_HOME/kestrine/$(id -un).Random.lst"
make_store "$XDG_CONFIG_HOME/kestrine/registry.sqlite3" \
    "('$store_key', 'Count', 4, 1), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3)"

"$prog/kestrine" 2>"$work/engine.log" &
engine=$!
pids+=("$engine")

request() { python3 "$here/engine_request.py" "$XDG_RUNTIME_DIR/kestrine/Kestrine" "$@"; }
rss() { awk '/^(VmRSS|RssAnon|RssFile):/ {printf "%s %s kB  ", $1, $2}' "/proc/$engine/status"; }

request 32770 0 >/dev/null
sleep 2
echo "idle RSS after start:        $(rss)"
convert_ms() {  # one rastrel conversion of the same picture to the same screen
    local start end
    start=$(date +%s%N)
    "$prog/rastrel" convert "$picture" "$work/convert.bmp" --screen 1920x1080 >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))" | awk '{printf "%.1f", $1 / 1000}'
}
convert_ms >/dev/null  # warm the page cache and the library
engine_times=() convert_times=()
for i in $(seq 1 "$changes"); do
    e=$(request 32769 23433)
    c=$(convert_ms)
    engine_times+=("$e") convert_times+=("$c")
    echo "change $i: $e ms (6000x4000 JPEG to 1920x1080); rastrel convert: $c ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
me=$(median "${engine_times[@]}") mc=$(median "${convert_times[@]}")
awk -v e="$me" -v c="$mc" 'BEGIN {r = e / c; printf "change %.1f ms / rastrel convert %.1f ms (medians) = %.3f <= 1.200  %s\n", e, c, r, r <= 1.2 ? "ok" : "MISSED"}'
sleep 2
echo "idle RSS after $changes changes:    $(rss)"
# Wake-ups while idle: context switches of all the engine's threads over five seconds.
switches() { cat /proc/"$engine"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
before=$(switches)
sleep 5
after=$(switches)
echo "idle wake-ups in 5 s:        $((after - before))"
