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

Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1920x1080x24 5>"$work/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

picture="$work/big.jpg"
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "$picture"
store="$XDG_CONFIG_HOME/kestrine/registry.sqlite3"
printf '%s\r\n' "$picture" > "$XDG_DATA_HOME/kestrine/$(id -un).lst"
cp "$XDG_DATA_HOME/kestrine/$(id -un).lst" "$XDG_DATA_HOME/kestrine/$(id -un).Random.lst"
key='Software\Tolvik soft\Kestrine'
sqlite3 "$store" <<SQL
CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('$key');
INSERT INTO vals VALUES('$key', 'Count', 4, 1), ('$key', 'ChangeOnStartup', 4, 0), ('$key', 'CorePriority', 4, 3);
SQL

"$prog/kestrine" 2>"$work/engine.log" &
engine=$!
pids+=("$engine")

# One request over the engine's socket: three 32-bit numbers in, one 64-bit out.
cat > "$work/send.py" <<'PY'
import os, socket, struct, sys, time
path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "kestrine", "Kestrine")
for _ in range(200):
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM); s.connect(path); break
    except OSError:
        time.sleep(0.05)
start = time.monotonic()
s.sendall(struct.pack("<III", int(sys.argv[1]), int(sys.argv[2]), 0))
answer = b""
while len(answer) < 8:
    chunk = s.recv(8 - len(answer))
    if not chunk: break
    answer += chunk
print("%.1f" % ((time.monotonic() - start) * 1000))
PY
rss() { awk '/^(VmRSS|RssAnon|RssFile):/ {printf "%s %s kB  ", $1, $2}' "/proc/$engine/status"; }

python3 "$work/send.py" 32770 0 >/dev/null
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
    e=$(python3 "$work/send.py" 32769 23433)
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
