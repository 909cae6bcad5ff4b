// Wall time of each phase of one wallpaper conversion (load, render, write),
// to see where a conversion spends its time. Usage: pipeline_phases FILE WxH [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/load.h"
#include "convert/bmp_writer.h"
#include "convert/convert.h"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE WxH [runs]\n", argv[0]);
        return 2;
    }
    // A size that does not parse ends the program with 2, the same code as missing arguments; a
    // picture that fails to load ends it with 1.
    const auto size = rastrel::ParseScreenSize(argv[2]);
    if (!size) return 2;
    // The four-number member starts at 0, 0 and repeats the size, so 1920x1080 gives {0, 0, 1920,
    // 1080}.
    const rastrel::ScreenGeometry screen{
        size->first,
        size->second,
        {0, 0, static_cast<std::int32_t>(size->first), static_cast<std::int32_t>(size->second)}};
    // atoi turns text that is not a number into 0; the loop then never runs and the program ends
    // with 0, printing nothing.
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        // Loaded anew in each run, because RenderWallpaper below takes the picture by move.
        auto picture = rastrel::LoadPicture(argv[1]);
        const double load = Since(t0);
        if (!picture) return 1;
        t0 = std::chrono::steady_clock::now();
        const rastrel::Bitmap canvas = rastrel::RenderWallpaper(std::move(*picture), {}, screen);
        const double render = Since(t0);
        t0 = std::chrono::steady_clock::now();
        // Each run writes the same path.
        rastrel::WriteBmpFile(canvas, "/tmp/pipeline_phases.bmp");
        const double write = Since(t0);
        std::printf("load %.1f ms  render %.1f ms  write %.1f ms\n", load, render, write);
    }
    return 0;
}
