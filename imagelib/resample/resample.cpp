/*
 * Turns the public resampling calls into one run: the entry points differ in where finished rows
 * go and meet in Run, which computes the weights of both axes, picks a path and hands over to the
 * scalar or fast form. Unless the caller names a thread count, the fast form gets one that grows
 * with the work of both passes and is capped by ThreadLimit. Without RASTREL_THREADS, that cap
 * depends on a process-wide count of live ProcessorShare objects, so a conversion counts only
 * while it holds one.
 */
#include "resample/resample.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "resample/passes.h"

namespace rastrel {
namespace {

// Processors that other programs keep busy, from the one-minute load average.
unsigned BusyProcessors() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return 0;
    double load = 0;
    const bool read = std::fscanf(f, "%lf", &load) == 1;
    std::fclose(f);
    // Rounded to nearest, so a load of 0.4 counts as no busy processor; the cap keeps the
    // conversion in range.
    return read && load > 0 ? static_cast<unsigned>(std::lround(std::min(load, 4096.0))) : 0;
}

// Relaxed order is enough: only the number matters, no other data is published through it.
std::atomic<unsigned> runningConversions{0};

}  // namespace

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned SharedThreadLimit(unsigned processors, unsigned busy, unsigned sharing) {
    processors = std::max(1u, processors);
    // Without this cap the unsigned subtraction below would wrap.
    busy = std::min(busy, processors);
    // With 8 processors, 7 busy and 3 sharing: max(2, 1) = 2 free, 2 / 3 = 0, raised to 1.
    const unsigned free = std::min(processors, std::max(2u, processors - busy));
    return std::max(1u, free / std::max(1u, sharing));
}

ProcessorShare::ProcessorShare() {
    runningConversions.fetch_add(1, std::memory_order_relaxed);
}

ProcessorShare::~ProcessorShare() {
    runningConversions.fetch_sub(1, std::memory_order_relaxed);
}

// Threads beyond the free processors wait for each other and make a
// resampling slower, not faster (measured on a loaded machine).
unsigned ThreadLimit() {
    if (const char* text = std::getenv("RASTREL_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // Text such as "8x", "0" or an empty string falls through to the computed limit. A valid
        // number is not divided among conversions.
        if (end != text && *end == '\0' && n >= 1) return static_cast<unsigned>(std::min(n, 256L));
    }
    return SharedThreadLimit(UsableProcessors(), BusyProcessors(),
                             runningConversions.load(std::memory_order_relaxed));
}

// Threads pay off from a few million multiply-adds on.
unsigned resample_detail::ChooseThreads(const AxisWeights& across, const AxisWeights& down) {
    const double perRow = double(across.weights.size());
    const double perColumn = double(down.weights.size());
    // Every across weight is applied once per source row, every down weight once per target
    // column. Work of 9 million gives 4.5, so 4 threads.
    const double work = perRow * across.sourceLength + perColumn * across.targetLength;
    const auto wanted = static_cast<unsigned>(std::clamp(work / 2.0e6, 1.0, 256.0));
    return std::min(wanted, ThreadLimit());
}

Bgr24View ViewOf(Bitmap& bgr24) {
    return {bgr24.data(), bgr24.width(), bgr24.height(),
            static_cast<std::ptrdiff_t>(bgr24.stride())};
}

bool HasAvx2Path() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

namespace {

void Run(const Bitmap& source, const resample_detail::RowOutput& output, FilterIndex filter,
         float radius, const ResampleOptions& options) {
    // Must come first, since ComputeAxisWeights requires non-zero lengths.
    if (source.empty() || output.width == 0 || output.height == 0) return;
    if (radius == 0.0f) radius = DefaultRadius(filter);
    const AxisWeights across = ComputeAxisWeights(source.width(), output.width, filter, radius);
    const AxisWeights down = ComputeAxisWeights(source.height(), output.height, filter, radius);
    using Path = ResampleOptions::Path;
    Path path = options.path;
    if (path == Path::Auto) path = HasAvx2Path() ? Path::Avx2 : Path::Portable;
    // An explicit request for Avx2 also falls back, as the processor may lack those instructions.
    if (path == Path::Avx2 && !HasAvx2Path()) path = Path::Portable;
    if (path == Path::Scalar) {
        resample_detail::ResampleScalar(source, output, across, down);
        return;
    }
    // A count given by the caller bypasses ThreadLimit, and with it RASTREL_THREADS.
    const unsigned threads =
        options.threads != 0 ? options.threads : resample_detail::ChooseThreads(across, down);
    resample_detail::ResampleFast(source, output, across, down, path == Path::Avx2, threads);
}

}  // namespace

void ResampleTwoPass(const Bitmap& source, const Bgr24View& target, FilterIndex filter,
                     float radius, const ResampleOptions& options) {
    Run(source, {target.width, target.height, &target, nullptr}, filter, radius, options);
}

void ResampleToRows(const Bitmap& source, std::uint32_t newWidth, std::uint32_t newHeight,
                    FilterIndex filter, const RowSink& sink, float radius,
                    const ResampleOptions& options) {
    Run(source, {newWidth, newHeight, nullptr, &sink}, filter, radius, options);
}

Bitmap ResizeBitmapTo(const Bitmap& source, std::uint32_t newWidth, std::uint32_t newHeight,
                      FilterIndex filter, float radius, const ResampleOptions& options) {
    Bitmap target(newWidth, newHeight, PixelFormat::Bgr24);
    // Run would return without writing a row, so the white is filled in here.
    if (source.empty()) {
        std::memset(target.data(), 0xFF, target.byteSize());
        return target;
    }
    ResampleTwoPass(source, ViewOf(target), filter, radius, options);
    return target;
}

}  // namespace rastrel
