/*
 * Builds the counters and the range-checked read on the store's virtual reads and writes, so an
 * implementation gets them without code of its own.
 */
#include "engine/core/ports.h"

#include <cstdio>
#include <limits>
#include <string>

#include "common/engine_settings.h"

namespace kestrine::engine {

void SettingsStore::addToInteger(std::string_view name, int32_t delta) {
    // Added as unsigned because signed overflow is undefined in C++: 2147483647 plus 1 becomes
    // -2147483648.
    int32_t value = readInteger(name, 0);
    // The stored counter is a signed 32-bit number; it wraps as the store does.
    writeInteger(name, int32_t(uint32_t(value) + uint32_t(delta)));
}

void SettingsStore::addToNumberText(std::string_view name, int64_t delta) {
    int64_t total = ParseInt64Text(readString(name, "0"));
    int64_t sum = 0;
    if (__builtin_add_overflow(total, delta, &sum)) {
        // A sum can overflow only in the direction of delta's sign, so the sign picks the limit.
        sum = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    writeString(name, std::to_string(sum));
}

int32_t SettingsStore::readChoice(const Choice& c, int32_t fallback) {
    const int32_t value = readInteger(c.value.name, fallback);
    if (value >= c.least && value <= c.most) return value;
    auto told = toldChoices_.find(c.value.name);
    // The same bad value stays quiet on later reads, while a different one is reported again.
    if (told == toldChoices_.end() || told->second != value) {
        std::fprintf(stderr, "kestrine: the stored %.*s %d is none of %d to %d; %d is used\n",
                     int(c.value.name.size()), c.value.name.data(), value, c.least, c.most,
                     fallback);
        toldChoices_[std::string(c.value.name)] = value;
    }
    return fallback;
}

}  // namespace kestrine::engine
