/*
 * Keeps the counters and the accumulated work time in the settings store and builds the statistics
 * text from them, the caller's moment and the translated captions. statisticsText embeds
 * remainingTimeText, passing on the same clock value, so both count from one instant. Nothing is
 * cached here; the stored figures are read anew for each text.
 */
#include "engine/core/statistics.h"

#include <ctime>
#include <limits>

#include "common/engine_settings.h"
#include "engine/core/interval.h"

namespace kestrine::engine {

void incrementCounter(SettingsStore& settings, std::string_view name) {
    settings.addToInteger(name, 1);
}

void addWorkTime(SettingsStore& settings, int64_t runMs) {
    settings.addToNumberText(schema::kWorkTime.name, runMs);
}

std::string remainingTimeText(SettingsStore& settings, const Texts& texts, int64_t lastChangeTick,
                              int64_t now) {
    // Read with its own default: hours, where the scheduler's is minutes.
    int32_t type = settings.readChoice(kIntervalTypeChoice, schema::kIntervalTypeInfoWindowDefault);
    std::optional<int32_t> interval = changeIntervalMs(type, settings.read(schema::kIntervalValue));
    // No interval means nothing to count down to: the empty text drops the whole line, blank line
    // included, from statisticsText.
    if (!interval) return {};
    // Last change at 60000, interval 300000, now 120000: 240000 ms remain. At or past the due time
    // the text is empty.
    int64_t remaining = lastChangeTick + *interval - now;
    if (remaining <= 0) return {};
    return texts.text("RemainedTime") + ": " + texts.duration(remaining) + "\r\n\r\n";
}

std::string statisticsText(SettingsStore& settings, const Texts& texts, const StatisticsMoment& m) {
    const std::string crlf = "\r\n";
    int32_t changes = settings.read(schema::kChangesCount);
    int64_t run = m.now - m.startTick;
    int64_t total = 0;
    // The current run is added to the stored total for display only, nothing is written back. A
    // sum past the 64-bit range shows as the maximum.
    if (__builtin_add_overflow(ParseInt64Text(settings.read(schema::kWorkTime)), run, &total))
        total = std::numeric_limits<int64_t>::max();
    std::string s;
    s += texts.text("CommonInfo") + crlf;
    s += "- " + texts.text("Date") + ": " + m.date + crlf;
    s += "- " + texts.text("Time") + ": " + m.time + crlf;
    s += "- " + texts.text("WindowsTime") + ": " + texts.duration(m.now) + crlf;
    s += crlf;
    s += texts.text("RunTime") + ":" + crlf;
    s += "- " + texts.text("CommonRunTime") + ": " + texts.duration(total) + crlf;
    s += "- " + texts.text("CurrentRunTime") + ": " + texts.duration(run) + crlf;
    s += crlf;
    s += texts.text("ExecCount") + ": " + std::to_string(settings.read(schema::kExecCount)) + crlf;
    s += texts.text("FilesCount") + ": " + std::to_string(settings.read(schema::kCount)) + crlf;
    s += texts.text("ChangesCount") + ": " + std::to_string(changes) + crlf;
    s += crlf;
    s += remainingTimeText(settings, texts, m.lastChangeTick, m.now);
    // Before the first change the whole time stands as the average, which also avoids dividing by
    // zero. With 3600000 ms and 4 changes it is 900000 ms.
    int64_t average = changes == 0 ? total : total / changes;
    s += texts.text("AverageChangeTime") + " " + texts.duration(average);
    return s;
}

LocalDateTime localDateTimeNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char date[128] = {};
    char time[128] = {};
    // The locale's own short date, whatever digits of the year it shows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    std::strftime(date, sizeof date, "%x", &local);
#pragma GCC diagnostic pop
    std::strftime(time, sizeof time, "%X", &local);
    return {date, time};
}

}  // namespace kestrine::engine
