// Counters, run time and the statistics texts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/ports.h"

namespace kestrine::engine {

// Read, add one, write back.
void incrementCounter(SettingsStore& settings, std::string_view name);

// Adds `runMs` to "WorkTime", held at the 64-bit limits rather than wrapping.
void addWorkTime(SettingsStore& settings, int64_t runMs);

struct StatisticsMoment {
    int64_t now = 0;  // the clock, also the system's uptime
    int64_t startTick = 0;
    int64_t lastChangeTick = 0;
    std::string date;  // the user's short date format
    std::string time;  // the user's time format
};

std::string remainingTimeText(SettingsStore& settings, const Texts& texts, int64_t lastChangeTick,
                              int64_t now);
std::string statisticsText(SettingsStore& settings, const Texts& texts,
                           const StatisticsMoment& moment);

// Today's date and the time of day in the user's locale formats.
struct LocalDateTime {
    std::string date;
    std::string time;
};
LocalDateTime localDateTimeNow();

}  // namespace kestrine::engine
