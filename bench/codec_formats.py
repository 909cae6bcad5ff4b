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
rastrel's threads follow the machine's load (the processors not already busy),
while djxl and avifdec -j all take every processor; on a busy machine the
decode is also timed with as many threads as the tool, and the target is
taken like for like: each decode within 10 % of the decoder tool (ratio of the
medians, the same number of threads).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

from compare import find, peak_kb, run_once

FORMATS = ("webp", "avif", "heic", "jxl")
LIKE = "rastrel, the tool's threads"


def decoder(fmt, src, scratch):
    """The tool's name and command, and whether it takes every processor."""
    y4m = os.path.join(scratch, "decoded.y4m")
    return {
        "webp": ("dwebp", ["dwebp", src], False),
        "avif": ("avifdec -j all", ["avifdec", "-j", "all", src, y4m], True),
        "heic": ("heif-convert", ["heif-convert", "--quiet", src, y4m], False),
        "jxl": ("djxl", ["djxl", src], True),
    }[fmt]


def jobs(rastrel, inputs, out, scratch):
    im = find("convert-im6.q16", "magick")
    vips = find("vips")
    bmp = os.path.join(out, "rastrel.bmp")
    for fmt in FORMATS:
        src = os.path.join(inputs, "photo_24mp." + fmt)
        rows = [("rastrel", [rastrel, "convert", src, bmp, "--screen", "1920x1080"], {})]
        # ImageMagick 6 has no JPEG XL coder.
        if im and fmt != "jxl":
            rows.append(("ImageMagick", [im, src, "-filter", "Lanczos", "-resize", "1920x1080",
                                         "-background", "black", "-gravity", "center",
                                         "-extent", "1920x1080",
                                         "BMP3:" + os.path.join(out, "magick.bmp")], {}))
        if vips:
            rows.append(("libvips", [vips, "resize", src, os.path.join(out, "vips.v"), "0.27",
                                     "--kernel", "lanczos3"], {}))
        yield fmt, "convert: 6000x4000 %s to 1920x1080, best scale, Lanczos" % fmt.upper(), rows
        name, cmd, every = decoder(fmt, src, scratch)
        if shutil.which(cmd[0]):
            rows = [("rastrel", [rastrel, "info", src], {})]
            if every:
                rows.append((LIKE, [rastrel, "info", src],
                             {"RASTREL_THREADS": str(os.cpu_count() or 1)}))
            yield fmt, "decode: 6000x4000 %s" % fmt.upper(), rows + [(name, cmd, {})]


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
            times = {name: [] for name, _, _ in rows}
            for name, cmd, env in rows:  # warm the page cache and the binaries
                run_once(cmd, env)
            for _ in range(args.runs):
                for name, cmd, env in rows:
                    times[name].append(run_once(cmd, env))
            med = {n: statistics.median(t) for n, t in times.items()}
            mem = {name: peak_kb(cmd, env) for name, cmd, env in rows}
            print("\n" + title)
            print("  %-32s %10s %10s %12s %10s" % ("tool", "median ms", "min ms", "vs rastrel",
                                                  "peak MB"))
            for name, _, _ in rows:
                print("  %-32s %10.1f %10.1f %11.2fx %10s" % (
                    name, med[name] * 1e3, min(times[name]) * 1e3, med[name] / med["rastrel"],
                    "%.1f" % (mem[name] / 1024) if mem[name] else "-"))
            if title.startswith("decode"):
                tool = rows[-1][0]
                ours = LIKE if LIKE in med else "rastrel"
                decode[fmt] = (tool, med[ours] / med[tool], min(times[ours]) / min(times[tool]),
                               med["rastrel"] / med[tool])

    print("\ntargets (ratios within this run, same threads; in brackets the ratio of the fastest")
    print("runs, and of rastrel at its own thread count)")
    ok = True
    for fmt, (tool, ratio, best, own) in decode.items():
        good = ratio <= 1.10
        ok &= good
        print("  %-40s %8.3f <= 1.100  %-6s   (best runs: %.3f, own threads: %.3f)" % (
            "decode %s: rastrel / %s" % (fmt.upper(), tool), ratio, "ok" if good else "MISSED",
            best, own))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
