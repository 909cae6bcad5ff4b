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

picture="$work/big.jpg"
convert -size 6000x4000 -seed 3 plasma:fractal -quality 92 "$picture"

# start_desktop NAME WxH: Xvfb and an engine with its own home; sets DISPLAY_<NAME>.
start_desktop() {
    local name=$1 size=$2 home="$work/$1"
    mkdir -p "$home/.config/kestrine" "$home/.local/share/kestrine" "$home/run"
    chmod 700 "$home/run"
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "${size}x24" 5>"$home/display" 2>/dev/null &
    pids+=("$!")
    for _ in $(seq 1 200); do [ -s "$home/display" ] && break; sleep 0.1; done
    local display=":$(head -n1 "$home/display")"
    if [ "$name" = two ]; then
        DISPLAY=$display xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null
        DISPLAY=$display xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
    fi
    printf '%s\r\n' "$picture" > "$home/.local/share/kestrine/$(id -un).lst"
    cp "$home/.local/share/kestrine/$(id -un).lst" "$home/.local/share/kestrine/$(id -un).Random.lst"
    local key='Software\Tolvik soft\Kestrine'
    sqlite3 "$home/.config/kestrine/registry.sqlite3" <<SQL
CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));
INSERT INTO keys VALUES('$key');
INSERT INTO vals VALUES('$key', 'Count', 4, 1), ('$key', 'ChangeOnStartup', 4, 0), ('$key', 'CorePriority', 4, 3);
SQL
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$home/run" KESTRINE_WALLPAPER_BACKEND=x11 DISPLAY="$display" \
        env -u XDG_CURRENT_DESKTOP -u DBUS_SESSION_BUS_ADDRESS \
        "$prog/kestrine" 2>"$home/engine.log" &
    pids+=("$!")
}

# One request over an engine's socket: three 32-bit numbers in, one 64-bit out.
cat > "$work/send.py" <<'PY'
import socket, struct, sys, time
for _ in range(200):
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM); s.connect(sys.argv[1]); break
    except OSError:
        time.sleep(0.05)
start = time.monotonic()
s.sendall(struct.pack("<III", int(sys.argv[2]), int(sys.argv[3]), 0))
answer = b""
while len(answer) < 8:
    chunk = s.recv(8 - len(answer))
    if not chunk: break
    answer += chunk
print("%.1f" % ((time.monotonic() - start) * 1000))
PY

start_desktop one 1920x1080
start_desktop two 3840x1080
for name in one two; do python3 "$work/send.py" "$work/$name/run/kestrine/Kestrine" 32770 0 >/dev/null; done
sleep 1
one=() two=()
for i in $(seq 1 "$changes"); do
    one+=("$(python3 "$work/send.py" "$work/one/run/kestrine/Kestrine" 32769 23433)")
    two+=("$(python3 "$work/send.py" "$work/two/run/kestrine/Kestrine" 32769 23433)")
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
