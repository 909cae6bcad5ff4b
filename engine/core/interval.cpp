#include "engine/core/interval.h"

#include <algorithm>
#include <limits>

namespace kestrine::engine {
namespace {

int32_t scaled(int32_t value, int32_t unitMs) {
    int64_t ms = int64_t(std::max<int32_t>(value, 1)) * unitMs;
    return int32_t(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<int32_t> changeIntervalMs(int32_t intervalType, int32_t intervalValue) {
    if (intervalType == 1) return scaled(intervalValue, kMinuteMs);
    if (intervalType == 2) return scaled(intervalValue, kHourMs);
    return std::nullopt;
}

int32_t pauseLengthMs(int32_t timeOutValue) {
    return scaled(timeOutValue, 1000);
}

}  // namespace kestrine::engine
