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
work=$(mktemp -d /tmp/kestrine-bench-XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/.config/kestrine" "$work/home/.local/share/kestrine" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" KESTRINE_WALLPAPER_BACKEND=x11
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

store="$XDG_CONFIG_HOME/kestrine/registry.sqlite3"
key='Software\Tolvik soft\Kestrine'
sqlite3 "$store" <<SQL
CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('$key');
INSERT INTO vals VALUES('$key', 'ChangeOnStartup', 4, 0), ('$key', 'Language', 1, 'English.lng');
SQL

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
    sqlite3 "$store" "INSERT OR REPLACE INTO vals VALUES('$key', 'ActivePage', 4, $1);"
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
