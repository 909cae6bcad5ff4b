#include "engine/core/ports.h"

#include <limits>
#include <string>

#include "common/engine_settings.h"

namespace kestrine::engine {

void SettingsStore::addToInteger(std::string_view name, int32_t delta) {
    int32_t value = readInteger(name, 0);
    // The stored counter is a signed 32-bit number; it wraps as the store does.
    writeInteger(name, int32_t(uint32_t(value) + uint32_t(delta)));
}

void SettingsStore::addToNumberText(std::string_view name, int64_t delta) {
    int64_t total = ParseInt64Text(readString(name, "0"));
    int64_t sum = 0;
    if (__builtin_add_overflow(total, delta, &sum)) {
        sum = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    writeString(name, std::to_string(sum));
}

}  // namespace kestrine::engine
