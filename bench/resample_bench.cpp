// The resampler on photo-sized pictures: each path, and the fast one on one
// thread and on all.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "resample/resample.h"

namespace {

using rastrel::Bitmap;
using rastrel::FilterIndex;
using rastrel::PixelFormat;
using Path = rastrel::ResampleOptions::Path;

// Builds each size once and keeps it for the life of the process. The returned reference stays
// valid while other sizes are added, since std::map does not move its elements. Nothing locks the
// map, so calls must come from one thread at a time.
const Bitmap& Picture(std::uint32_t w, std::uint32_t h) {
    static std::map<std::pair<std::uint32_t, std::uint32_t>, Bitmap> cache;
    auto& b = cache[{w, h}];
    if (b.empty()) {
        b = Bitmap(w, h, PixelFormat::Bgr24);
        // The fixed seed gives the same bytes in every process, so figures of separate runs
        // compare.
        std::mt19937 rng(1);
        // The three bytes of a pixel share one diagonal gradient value, x / 3 + y, and each adds
        // its own noise of 0 to 15. Byte 7 of row 3 is 2 + 3 = 5 plus noise, so 5 to 20; sums
        // above 255 wrap.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w * 3; ++x)
                b.row(y)[x] = static_cast<std::uint8_t>((x / 3 + y + (rng() & 15)) & 255);
    }
    return b;
}

void Run(benchmark::State& state, std::uint32_t sw, std::uint32_t sh, std::uint32_t tw,
         std::uint32_t th, FilterIndex filter, Path path, unsigned threads) {
    // Fetched before the loop, so building the picture is not timed.
    const Bitmap& src = Picture(sw, sh);
    for (auto _ : state) {
        Bitmap out = rastrel::ResizeBitmapTo(src, tw, th, filter, 0.0f, {path, threads});
        benchmark::DoNotOptimize(out.data());
    }
    // Source megapixels per second: 6000 x 4000 counts as 24 per iteration, so 12 ms an iteration
    // shows 2000.
    state.counters["Mpx/s"] =
        benchmark::Counter(double(sw) * sh / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// 24 MP photo to a 1080-line screen (best scale), a thumbnail, and an enlargement.
void Register() {
    struct Job {
        const char* name;
        std::uint32_t sw, sh, tw, th;
        FilterIndex filter;
    };
    const Job jobs[] = {
        {"fit_24mp_lanczos", 6000, 4000, 1620, 1080, FilterIndex::FilterLanczos},
        {"thumb_24mp_triangle", 6000, 4000, 200, 133, FilterIndex::FilterTriangle},
        {"enlarge_xga_lanczos", 1024, 768, 1920, 1080, FilterIndex::FilterLanczos},
    };
    const std::pair<const char*, Path> paths[] = {
        {"scalar", Path::Scalar}, {"portable", Path::Portable}, {"avx2", Path::Avx2}};
    for (const Job& j : jobs)
        for (auto [pname, path] : paths)
            for (unsigned threads : {1u, 0u}) {
                // Scalar runs on one thread only, which leaves five variants of each job and 15
                // benchmarks in all.
                if (path == Path::Scalar && threads == 0) continue;
                const std::string name =
                    std::string(j.name) + "/" + pname + (threads == 1 ? "/1thread" : "/threads");
                // Captured by copy, because the benchmarks run after Register has returned and its
                // arrays are gone.
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& s) {
                                                 Run(s, j.sw, j.sh, j.tw, j.th, j.filter, path,
                                                     threads);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
