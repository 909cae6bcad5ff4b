#!/usr/bin/env bash
# What the statistics page's refresh costs: kestrine-ui on Xvfb with page 5 shown,
# a running engine answering its run-time request, and 500 processes in the
# process list; the program's CPU time over a window of seconds, as a share of
# one core. Then the same with another page shown, where nothing refreshes.
# Usage: bench/statistics_refresh.sh [BUILD_DIR] [SECONDS] [PROCESSES]
set -euo pipefail
build=${1:-build/default}
seconds=${2:-30}
processes=${3:-500}
prog=$(cd "$build/kestrine" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"

make_home "$work/home"
use_home "$work/home"
start_xvfb 1024x768
export DISPLAY=$xvfb_display

store="$XDG_CONFIG_HOME/kestrine/registry.sqlite3"
make_store "$store" "('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'Language', 1, 'English.lng')"

"$prog/kestrine" 2>"$work/engine.log" &
pids+=("$!")

# Sleepers until the system has the wanted number of processes.
count() { find /proc -maxdepth 1 -name '[0-9]*' 2>/dev/null | wc -l; }
while [ "$(count)" -lt "$processes" ]; do
    sleep 3600 &
    pids+=("$!")
done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # page
    sqlite3 "$store" "INSERT OR REPLACE INTO vals VALUES('$store_key', 'ActivePage', 4, $1);"
    "$prog/kestrine-ui" 2>"$work/ui.log" &
    local ui=$!
    sleep 5  # start-up and the page's first build
    local before after
    before=$(ticks "$ui")
    sleep "$seconds"
    after=$(ticks "$ui")
    kill "$ui"
    wait "$ui" 2>/dev/null || true
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN {printf "%.2f %% of one core (%d ticks in %d s)", 100 * t / hz / s, t, s}'
}
echo "processes listed:            $(count)"
echo "load average before:         $(cut -d' ' -f1-3 /proc/loadavg)"
echo "page 5 shown, refreshing:    $(measure 5)"
echo "page 0 shown:                $(measure 0)"
echo "load average after:          $(cut -d' ' -f1-3 /proc/loadavg)"
