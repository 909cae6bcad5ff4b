#!/usr/bin/env python3
"""The newer formats (WebP, AVIF, HEIC, JPEG XL) on one 6000 x 4000 photo each.

Two jobs a format, in one run, the tools taking turns as in compare.py:
  convert  rastrel convert to a 1920x1080 wallpaper (best fit, Lanczos) beside
           ImageMagick and libvips resizing the same file to the same size;
  decode   rastrel info (read and decode, nothing written) beside the format
           library's own decoder tool at its defaults, writing nothing where it
           can (dwebp, djxl) and otherwise the cheapest output, YUV to a
           y4m file in memory (avifdec, heif-convert), which skips the colour
           conversion rastrel has to do.
Target: each decode within 10 % of the decoder tool (ratio of the medians).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

from compare import find, peak_kb, run_once

FORMATS = ("webp", "avif", "heic", "jxl")


def decoder(fmt, src, scratch):
    y4m = os.path.join(scratch, "decoded.y4m")
    return {
        "webp": ("dwebp", ["dwebp", src]),
        "avif": ("avifdec -j all", ["avifdec", "-j", "all", src, y4m]),
        "heic": ("heif-convert", ["heif-convert", "--quiet", src, y4m]),
        "jxl": ("djxl", ["djxl", src]),
    }[fmt]


def jobs(rastrel, inputs, out, scratch):
    im = find("convert-im6.q16", "magick")
    vips = find("vips")
    bmp = os.path.join(out, "rastrel.bmp")
    for fmt in FORMATS:
        src = os.path.join(inputs, "photo_24mp." + fmt)
        rows = [("rastrel", [rastrel, "convert", src, bmp, "--screen", "1920x1080"])]
        # ImageMagick 6 has no JPEG XL coder.
        if im and fmt != "jxl":
            rows.append(("ImageMagick", [im, src, "-filter", "Lanczos", "-resize", "1920x1080",
                                         "-background", "black", "-gravity", "center",
                                         "-extent", "1920x1080",
                                         "BMP3:" + os.path.join(out, "magick.bmp")]))
        if vips:
            rows.append(("libvips", [vips, "resize", src, os.path.join(out, "vips.v"), "0.27",
                                     "--kernel", "lanczos3"]))
        yield fmt, "convert: 6000x4000 %s to 1920x1080, best scale, Lanczos" % fmt.upper(), rows
        name, cmd = decoder(fmt, src, scratch)
        if shutil.which(cmd[0]):
            yield fmt, "decode: 6000x4000 %s" % fmt.upper(), [
                ("rastrel", [rastrel, "info", src]), (name, cmd)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rastrel", required=True)
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    decode = {}
    # The y4m files of the decoder tools go to memory, not to a disk.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory(dir=shm) as scratch:
        for fmt, title, rows in jobs(os.path.abspath(args.rastrel), args.inputs, out, scratch):
            times = {name: [] for name, _ in rows}
            for name, cmd in rows:  # warm the page cache and the binaries
                run_once(cmd, {})
            for _ in range(args.runs):
                for name, cmd in rows:
                    times[name].append(run_once(cmd, {}))
            med = {n: statistics.median(t) for n, t in times.items()}
            mem = {name: peak_kb(cmd, {}) for name, cmd in rows}
            print("\n" + title)
            print("  %-20s %10s %10s %12s %10s" % ("tool", "median ms", "min ms", "vs rastrel",
                                                  "peak MB"))
            for name, _ in rows:
                print("  %-20s %10.1f %10.1f %11.2fx %10s" % (
                    name, med[name] * 1e3, min(times[name]) * 1e3, med[name] / med["rastrel"],
                    "%.1f" % (mem[name] / 1024) if mem[name] else "-"))
            if title.startswith("decode"):
                tool = rows[1][0]
                decode[fmt] = (tool, med["rastrel"] / med[tool],
                               min(times["rastrel"]) / min(times[tool]))

    print("\ntargets (ratios within this run; in brackets the ratio of the fastest runs)")
    ok = True
    for fmt, (tool, ratio, best) in decode.items():
        good = ratio <= 1.10
        ok &= good
        print("  %-40s %8.3f <= 1.100  %-6s   (best runs: %.3f)" % (
            "decode %s: rastrel / %s" % (fmt.upper(), tool), ratio, "ok" if good else "MISSED",
            best))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
