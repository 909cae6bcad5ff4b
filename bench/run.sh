#!/usr/bin/env bash
# Benchmarks: the resampler on its own, then the rastrel tool against
# ImageMagick, GraphicsMagick, libvips and djpeg on pictures made here.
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
python3 "$here/compare.py" --rastrel "$build/kestrine/rastrel" --inputs "$inputs" --runs "${RUNS:-7}"
