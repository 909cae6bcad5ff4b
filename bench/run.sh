#!/usr/bin/env bash
# Benchmarks: the resampler on its own, then the rastrel tool against
# ImageMagick, GraphicsMagick, libvips and djpeg on pictures made here, the
# format readers' decoding speed (the newer formats beside their own decoder
# tools), the engine's idle cost and change latency, and the settings program's
# start-up and idle cost.
# Usage: bench/run.sh BUILD_DIR   (RUNS=n sets the runs per tool, default 7)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
inputs=$build/bench/inputs

"$here/make_inputs.sh" "$inputs" >/dev/null
echo "== resampler alone"
"$build/bench/resample_bench" --benchmark_min_time=0.2 \
    --benchmark_filter='fit_24mp|thumb_24mp|enlarge_xga'
echo "== tools, one job at a time"
# A missed target is reported in the table; the remaining benchmarks still run.
python3 "$here/compare.py" --rastrel "$build/kestrine/rastrel" --inputs "$inputs" \
    --runs "${RUNS:-7}" || echo "(some targets missed, see above)"
echo "== format readers against ImageMagick and libvips"
"$here/decode_readers.sh" "$build"
echo "== WebP, AVIF, HEIC and JPEG XL against ImageMagick, libvips and each format's decoder"
python3 "$here/codec_formats.py" --rastrel "$build/kestrine/rastrel" --inputs "$inputs" \
    --runs "${RUNS:-7}" || echo "(some targets missed, see above)"
if [ -x "$build/kestrine/kestrine" ]; then
    echo "== engine: idle cost and the latency of one change"
    "$here/engine_latency.sh" "$build"
    echo "== engine: a change on two monitors against one"
    "$here/monitors_latency.sh" "$build"
    echo "== engine: each of two monitors a picture of its own against one"
    "$here/own_pictures_latency.sh" "$build"
    echo "== engine: a change against feh and xwallpaper on the root window"
    "$here/desktop_peers.sh" "$build" || echo "(some targets missed, see above)"
    if command -v sway >/dev/null && command -v swaybg >/dev/null; then
        for backend in sway swaybg; do
            echo "== engine: a change on two Wayland outputs against one ($backend)"
            "$here/wayland_monitors_latency.sh" "$build" 9 "$backend"
        done
    fi
fi
if [ -x "$build/kestrine/kestrine-ui" ]; then
    echo "== settings program: start-up to a painted window, idle cost"
    python3 "$here/settings_startup.py" "$build" || echo "(start-up target missed, see above)"
    echo "== settings program: sorting, the folder search and the preview of the list page"
    "$here/settings_lists.sh" "$build" "$inputs/photo_24mp.jpg" || echo "(see above)"
fi
if [ -x "$build/kestrine/kestrine-ui" ]; then
    echo "== settings program: the statistics page's refresh with 500 processes"
    "$here/statistics_refresh.sh" "$build"
fi
