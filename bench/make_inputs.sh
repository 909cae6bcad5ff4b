#!/usr/bin/env bash
# Makes the benchmark's pictures once: a photo-like 6000 x 4000 JPEG (quality
# 90), a 3840 x 2160 PNG and a 1024 x 768 JPEG, from seeded plasma fractals
# softened by a blur so that they compress like photographs; and the same
# 6000 x 4000 photo as WebP, AVIF, HEIC and JPEG XL.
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

# The newer formats, each from one lossless 6000 x 4000 photo-like source by the
# format's own encoder at photo settings.
codec() {  # codec FILE command... (the command reads $src and writes $out)
    local file=$1
    shift
    [ -s "$dir/$file" ] && return 0
    if [ ! -s "$dir/photo_24mp_source.png" ]; then
        "$im" -seed 11 -size 6000x4000 plasma:fractal -blur 0x1.5 -attenuate 0.3 \
            +noise Gaussian -depth 8 -define png:compression-level=1 "$dir/photo_24mp_source.png"
    fi
    src=$dir/photo_24mp_source.png out=$dir/$file.tmp.${file##*.} "$@" >/dev/null 2>&1
    mv "$dir/$file.tmp.${file##*.}" "$dir/$file"
}
# shellcheck disable=SC2016
codec photo_24mp.webp sh -c 'cwebp -quiet -q 85 -mt "$src" -o "$out"'
codec photo_24mp.avif sh -c 'avifenc -j 4 -s 8 --min 20 --max 30 "$src" "$out"'
codec photo_24mp.heic sh -c 'heif-enc -q 60 "$src" -o "$out"'
codec photo_24mp.jxl sh -c 'cjxl -d 1.0 -e 3 "$src" "$out"'
ls -l "$dir"
