// The system's uptime clock in milliseconds. It counts time spent suspended,
// as the tick count the engine's run times were once measured with did, and
// never goes back or wraps.
#pragma once

#include <time.h>

#include "engine/core/ports.h"

namespace kestrine::engine {

class SystemClock final : public Clock {
  public:
    int64_t nowMs() const override {
        timespec t{};
        clock_gettime(CLOCK_BOOTTIME, &t);
        return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
};

}  // namespace kestrine::engine
