#!/usr/bin/env bash
# One wallpaper change of the engine against feh and xwallpaper (installed by
# scripts/deps.sh bench): a 24 MP JPEG, a 4K PNG and a 12 MP WebP onto a
# 1920x1080 and a 3840x2160 Xvfb, from the command to the last change of the
# root window's _XROOTPMAP_ID, the three in turn in one process
# (desktop_peers.py says how time and memory are taken). Prints per case the
# medians, the engine's ratio to the faster peer (target: at most 0.8) and its
# peak memory against the smaller peer's (target: at most 0.5); a peer that
# cannot read a format (xwallpaper has no WebP) is "n/a" there.
# Usage: bench/desktop_peers.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/default}
runs=${2:-11}
prog=$(cd "$build/kestrine" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop.sh"
inputs=$build/bench/inputs
"$here/make_inputs.sh" "$inputs" >/dev/null
if [ ! -s "$inputs/photo_12mp.webp" ]; then
    convert -seed 15 -size 4000x3000 plasma:fractal -blur 0x1.5 -attenuate 0.3 \
        +noise Gaussian -depth 8 "$work/photo_12mp.png"
    cwebp -quiet -q 85 -mt "$work/photo_12mp.png" -o "$inputs/photo_12mp.webp.tmp"
    mv "$inputs/photo_12mp.webp.tmp" "$inputs/photo_12mp.webp"
fi
# python3-xlib belongs to the system's interpreter, which PATH may hide.
xpython=$( [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || command -v python3)
pictures=("$inputs/photo_24mp.jpg" "$inputs/screen_4k.png" "$inputs/photo_12mp.webp")

echo "load: $(uptime)"
results=$work/results.jsonl
n=0
for screen in 1920x1080 3840x2160; do
    start_xvfb "$screen"
    for picture in "${pictures[@]}"; do
        n=$((n + 1))
        home=$work/case$n
        make_home "$home"
        lists="$home/.local/share/kestrine/$(id -un)"
        printf '%s\r\n' "$picture" > "$lists.lst"
        cp "$lists.lst" "$lists.Random.lst"
        make_store "$home/.config/kestrine/registry.sqlite3" \
            "('$store_key', 'Count', 4, 1), ('$store_key', 'ChangeOnStartup', 4, 0), ('$store_key', 'CorePriority', 4, 3)"
        (use_home "$home" && DISPLAY="$xvfb_display" exec "$prog/kestrine" 2>"$home/engine.log") &
        engine=$!
        pids+=("$engine")
        python3 "$here/engine_request.py" "$home/run/kestrine/Kestrine" 32770 0 >/dev/null
        sleep 1
        "$xpython" "$here/desktop_peers.py" "$xvfb_display" "$home/run/kestrine/Kestrine" \
            "$engine" "$picture" "$runs" | sed "s/^{/{\"screen\": \"$screen\", /" >> "$results"
        kill "$engine"
        wait "$engine" 2>/dev/null || true
    done
done
echo "load: $(uptime)"
python3 - "$results" "$runs" <<'PY'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print("medians of %s runs each, alternating; memory: peak RSS of the peer's process, growth of"
      " the engine's peak over what it held before the change (its whole peak in brackets)" % sys.argv[2])
print("%-9s  %-16s %9s %9s %11s %7s %9s %9s %16s %6s" % ("screen", "picture", "kestrine", "feh",
      "xwallpaper", "ratio", "feh MB", "xwp MB", "kestrine MB", "ratio"))
missed = 0
for r in rows:
    ms, kb, whole = r["ms"], r["peak_kb"], r["whole_peak_kb"]
    peers = [p for p in ("feh", "xwallpaper") if p in ms]
    t = ms["kestrine"] / min(ms[p] for p in peers)
    m = kb["kestrine"] / min(kb[p] for p in peers)
    ok = t <= 0.8 and m <= 0.5
    missed += not ok
    cell = lambda d, p, f, scale=1: (f % (d[p] / scale)) if p in d else "n/a"
    print("%-9s  %-16s %9s %9s %11s %7.2f %9s %9s %16s %6.2f%s" % (
        r["screen"], r["picture"], cell(ms, "kestrine", "%.1f ms"), cell(ms, "feh", "%.1f ms"),
        cell(ms, "xwallpaper", "%.1f ms"), t, cell(kb, "feh", "%.1f", 1024),
        cell(kb, "xwallpaper", "%.1f", 1024),
        "%.1f (%.1f)" % (kb["kestrine"] / 1024, whole["kestrine"] / 1024), m, "" if ok else "  MISSED"))
print("targets: time <= 0.80 x the faster peer, memory <= 0.50 x the smaller peer: %s"
      % ("all met" if not missed else "%d case(s) missed" % missed))
sys.exit(1 if missed else 0)
PY
