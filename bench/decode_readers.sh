#!/usr/bin/env bash
# Decoding speed of the PNG, GIF and TIFF (LZW, deflate) readers on one large
# picture, next to ImageMagick and libvips decoding the same files. Every tool
# decodes to an uncompressed file, so each figure is read + decode + a plain
# write. Best of N runs, wall-clock seconds.
# Usage: bench/decode_readers.sh [BUILD_DIR] [RUNS]   (default build/bench, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
runs=${2:-3}
tool=$(find "$build" -type f -name rastrel -perm -u+x | head -1)
[ -n "$tool" ] || { echo "no rastrel tool under $build (cmake --preset bench && cmake --build build/bench)" >&2; exit 1; }
IM=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$IM" -seed 1 -size 4000x3000 plasma: -depth 8 "$tmp/big.ppm"
"$IM" "$tmp/big.ppm" "$tmp/big.png"
"$IM" "$tmp/big.ppm" -colors 256 "$tmp/big.gif"
"$IM" "$tmp/big.ppm" -compress none "$tmp/plain.tif"
tiffcp -c lzw:2 "$tmp/plain.tif" "$tmp/big_lzw.tif"
tiffcp -c zip:2 "$tmp/plain.tif" "$tmp/big_zip.tif"

best() {  # best wall time of $runs runs of the command
    local b=""
    for _ in $(seq "$runs"); do
        local s e t
        s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    printf '%.3f' "$b"
}

printf '%-14s %10s %12s %10s\n' file rastrel imagemagick libvips
for f in big.png big.gif big_lzw.tif big_zip.tif; do
    r=$(best "$tool" decode "$tmp/$f" "$tmp/out.ppm")
    i=$(best "$IM" "$tmp/$f" "$tmp/out_im.ppm")
    v=$(best vips copy "$tmp/$f" "$tmp/out_vips.v")
    printf '%-14s %10s %12s %10s\n' "$f" "$r" "$i" "$v"
done
