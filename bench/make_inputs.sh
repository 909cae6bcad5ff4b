#!/usr/bin/env bash
# Makes the benchmark's pictures once: a photo-like 6000 x 4000 JPEG (quality
# 90), a 3840 x 2160 PNG and a 1024 x 768 JPEG, from seeded plasma fractals
# softened by a blur so that they compress like photographs.
# Usage: bench/make_inputs.sh DIR
set -euo pipefail
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
im=$(command -v convert-im6.q16 || command -v magick || echo convert)

make() {  # make FILE WIDTH HEIGHT SEED [options...]
    local file=$1 w=$2 h=$3 seed=$4
    shift 4
    [ -s "$dir/$file" ] && return 0
    "$im" -seed "$seed" -size "${w}x${h}" plasma:fractal -blur 0x1.5 \
        -attenuate 0.3 +noise Gaussian "$@" "$dir/$file.tmp.${file##*.}"
    mv "$dir/$file.tmp.${file##*.}" "$dir/$file"
}

make photo_24mp.jpg 6000 4000 11 -quality 90 -sampling-factor 2x2
make screen_4k.png 3840 2160 12
make photo_xga.jpg 1024 768 13 -quality 90 -sampling-factor 2x2
ls -l "$dir"
