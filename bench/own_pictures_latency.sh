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

start_desktop one 1920x1080 1 "('$store_key', 'MonitorMode', 4, 1)" "${pictures[@]}"
start_desktop two 3840x1080 2 "('$store_key', 'MonitorMode', 4, 3)" "${pictures[@]}"
alternate_changes "$changes"
[ -f "$work/two/.local/share/kestrine/Kestrine-right.bmp" ] || { echo "no second bitmap"; exit 1; }
print_ratio "one picture on one monitor" "two pictures on two monitors" 1.30
