// Lengths of the scheduler's timers from the stored values.
//
// The settings program keeps "IntervalValue" and "TimeOutValue" within 1 to
// 60. Outside that range: a value below 1 counts as 1, so a timer never runs
// with a zero length and changes never follow each other without a pause; a
// product beyond the signed 32-bit range is held at its largest value (about
// 24.8 days), the longest a timer can wait, instead of overflowing.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrine::engine {

constexpr int32_t kMinuteMs = 60000;
constexpr int32_t kHourMs = 3600000;

// The change interval for "IntervalType" 1 (minutes) or 2 (hours); nullopt
// for every other type, which has no periodic change.
std::optional<int32_t> changeIntervalMs(int32_t intervalType, int32_t intervalValue);

// The start-up pause for "TimeOutValue" seconds.
int32_t pauseLengthMs(int32_t timeOutValue);

}  // namespace kestrine::engine
