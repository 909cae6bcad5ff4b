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

start_desktop one 1920x1080 1 "" "$picture"
start_desktop two 3840x1080 2 "" "$picture"
alternate_changes "$changes"
[ -f "$work/two/.local/share/kestrine/Kestrine.bmp" ] || { echo "no bitmap on two monitors"; exit 1; }
print_ratio "one monitor" "two 1920x1080 monitors" 1.20
