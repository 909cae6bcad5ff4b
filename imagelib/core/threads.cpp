/*
 * Chooses a worker count: a valid RASTREL_THREADS decides alone, otherwise the load average is
 * subtracted from the processor count.
 */
#include "core/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace rastrel {
namespace {

// Processors that other programs keep busy, from the one-minute load average.
unsigned BusyProcessors() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return 0;
    double load = 0;
    const bool read = std::fscanf(f, "%lf", &load) == 1;
    std::fclose(f);
    // An unreadable load counts as none. The cap keeps the conversion in range; 2.6 rounds to 3.
    return read && load > 0 ? static_cast<unsigned>(std::lround(std::min(load, 4096.0))) : 0;
}

}  // namespace

unsigned WorkerThreadLimit() {
    if (const char* text = std::getenv("RASTREL_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 up: "8x" and "0" fall through to the measurement,
        // 1000 gives 256.
        if (end != text && *end == '\0' && n >= 1) return static_cast<unsigned>(std::min(n, 256L));
    }
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // Capped so that the unsigned subtraction below cannot wrap.
    const unsigned busy = std::min(BusyProcessors(), processors);
    // Eight processors with seven busy give 2; a single processor gives 1.
    return std::min(processors, std::max(2u, processors - busy));
}

}  // namespace rastrel
