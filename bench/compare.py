#!/usr/bin/env python3
"""Times the rastrel tool against other image tools on the same jobs, in one run.

Every tool runs each job RUNS times, the tools taking turns so that a change in
the machine's load falls on all of them alike; the median wall time counts.
Each multi-threaded tool also runs limited to one thread. Peak memory comes
from /usr/bin/time -v. The targets are ratios within this run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def find(*names):
    for n in names:
        p = shutil.which(n)
        if p:
            return p
    return None


def jobs(rastrel, inputs, out):
    big = os.path.join(inputs, "photo_24mp.jpg")
    xga = os.path.join(inputs, "photo_xga.jpg")
    png = os.path.join(inputs, "screen_4k.png")
    im = find("convert-im6.q16", "magick")
    gm = find("gm")
    vips = find("vips")
    djpeg = find("djpeg")
    one = {
        "rastrel": {"RASTREL_THREADS": "1"},
        "ImageMagick": {"MAGICK_THREAD_LIMIT": "1", "OMP_NUM_THREADS": "1"},
        "GraphicsMagick": {"OMP_NUM_THREADS": "1"},
        "libvips": {"VIPS_CONCURRENCY": "1"},
    }

    def magick(tool, src, filt, geometry, extent):
        cmd = [tool] + (["convert"] if tool == gm else []) + [src, "-filter", filt, "-resize", geometry]
        if extent:
            cmd += ["-background", "black", "-gravity", "center", "-extent", extent]
        return cmd + ["BMP3:" + os.path.join(out, "magick.bmp")]

    def variants(name, cmd, floor=False):
        rows = [(name, cmd, {}, floor)]
        if name in one:
            rows.append((name + " (1 thread)", cmd, one[name], floor))
        return rows

    def job(title, src, rastrel_args, im_args, vips_args):
        rows = []
        if djpeg and src.endswith(".jpg"):
            rows += [("djpeg (decode only)", [djpeg, "-outfile", os.devnull, src], {}, True)]
        rows += variants("rastrel", [rastrel] + rastrel_args)
        if im:
            rows += variants("ImageMagick", magick(im, src, *im_args))
        if gm:
            rows += variants("GraphicsMagick", magick(gm, src, *im_args))
        if vips:
            rows += variants("libvips", [vips] + vips_args)
        return title, rows

    bmp = os.path.join(out, "rastrel.bmp")
    v = os.path.join(out, "vips.v")
    return [
        job("fit: 6000x4000 JPEG to 1920x1080, best scale, Lanczos", big,
            ["convert", big, bmp, "--large", "6", "--small", "6", "--filter", "5",
             "--screen", "1920x1080"],
            ("Lanczos", "1920x1080", "1920x1080"),
            ["resize", big, v, "0.27", "--kernel", "lanczos3"]),
        job("fit4k: 6000x4000 JPEG to 3840x2160, best scale, Lanczos", big,
            ["convert", big, bmp, "--large", "6", "--small", "6", "--filter", "5",
             "--screen", "3840x2160"],
            ("Lanczos", "3840x2160", "3840x2160"),
            ["resize", big, v, "0.54", "--kernel", "lanczos3"]),
        job("enlarge: 1024x768 JPEG to 1920x1080, stretch, Lanczos", xga,
            ["convert", xga, bmp, "--large", "1", "--small", "1", "--filter", "5",
             "--screen", "1920x1080"],
            ("Lanczos", "1920x1080!", None),
            ["resize", xga, v, "1.875", "--vscale", "1.40625", "--kernel", "lanczos3"]),
        job("thumb: 6000x4000 JPEG to a 200x150 thumbnail, triangle", big,
            ["thumb", big, bmp, "--size", "200x150"],
            ("Triangle", "200x150", "200x150"),
            ["resize", big, v, "0.033333", "--kernel", "linear"]),
        job("fit: 3840x2160 PNG to 1920x1080, best scale, Lanczos", png,
            ["convert", png, bmp, "--screen", "1920x1080"],
            ("Lanczos", "1920x1080", "1920x1080"),
            ["resize", png, v, "0.5", "--kernel", "lanczos3"]),
    ]


def run_once(cmd, env):
    e = dict(os.environ)
    e.update(env)
    t = time.perf_counter()
    r = subprocess.run(cmd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    dt = time.perf_counter() - t
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return dt


def peak_kb(cmd, env):
    timer = "/usr/bin/time"
    if not os.access(timer, os.X_OK):
        return None
    e = dict(os.environ)
    e.update(env)
    r = subprocess.run([timer, "-v"] + cmd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for line in r.stderr.decode(errors="replace").splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rastrel", required=True)
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()

    results = {}
    with tempfile.TemporaryDirectory() as out:
        for title, rows in jobs(os.path.abspath(args.rastrel), args.inputs, out):
            times = {name: [] for name, *_ in rows}
            for name, cmd, env, _ in rows:  # warm the page cache and the binaries
                run_once(cmd, env)
            for _ in range(args.runs):
                for name, cmd, env, _ in rows:
                    times[name].append(run_once(cmd, env))
            med = {n: statistics.median(t) for n, t in times.items()}
            mem = {name: peak_kb(cmd, env) for name, cmd, env, _ in rows}
            floor = next((med[n] for n, _, _, f in rows if f), None)
            print("\n" + title)
            print("  %-30s %10s %10s %12s %10s" % ("tool", "median ms", "min ms", "vs rastrel", "peak MB"))
            for name, *_ in rows:
                print("  %-30s %10.1f %10.1f %11.2fx %10s" % (
                    name, med[name] * 1e3, min(times[name]) * 1e3, med[name] / med["rastrel"],
                    "%.1f" % (mem[name] / 1024) if mem[name] else "-"))
            best = {n: min(t) for n, t in times.items()}
            results[title.split(":")[0] + ("/png" if "PNG" in title else "")] = (med, mem, floor, best)

    print("\ntargets (ratios within this run)")
    ok = True

    def check(what, have, limit, cmp="<=", best=None):
        nonlocal ok
        good = have <= limit if cmp == "<=" else have < limit
        ok &= good
        extra = "" if best is None else "   (best runs: %.3f)" % best
        print("  %-50s %8.3f %s %.3f  %-6s%s" % (what, have, cmp, limit, "ok" if good else "MISSED",
                                                extra))

    def others(times):
        return min(v for n, v in times.items()
                   if not n.startswith("rastrel") and not n.startswith("djpeg") and "1 thread" not in n)

    def floor_of(times):
        return next(v for n, v in times.items() if n.startswith("djpeg"))

    def magick_or_vips(times):
        return min(v for n, v in times.items()
                   if n in ("GraphicsMagick", "libvips"))

    print("  (medians; in brackets the same ratio of each tool's fastest run)")
    med, mem, floor, best = results["fit"]
    check("fit: rastrel / djpeg decode", med["rastrel"] / floor, 1.25,
          best=best["rastrel"] / floor_of(best))
    check("fit: rastrel / fastest other tool", med["rastrel"] / others(med), 0.75,
          best=best["rastrel"] / others(best))
    if mem["rastrel"]:
        check("fit: rastrel peak memory (MB)", mem["rastrel"] / 1024, 40)
    med, _, floor, best = results["fit4k"]
    check("fit4k: rastrel / djpeg decode", med["rastrel"] / floor, 1.3,
          best=best["rastrel"] / floor_of(best))
    med, _, _, best = results["enlarge"]
    check("enlarge: rastrel / fastest other tool", med["rastrel"] / others(med), 1.0, "<",
          best=best["rastrel"] / others(best))
    med, _, floor, best = results["thumb"]
    check("thumb: rastrel / djpeg decode", med["rastrel"] / floor, 1.3,
          best=best["rastrel"] / floor_of(best))
    if "fit/png" in results:
        med, _, _, best = results["fit/png"]
        check("png: rastrel / fastest of GraphicsMagick, libvips", med["rastrel"] /
              magick_or_vips(med), 0.75, best=best["rastrel"] / magick_or_vips(best))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
