// The stored settings that choose one of a fixed set, with the range the engine
// knows. The settings program writes a choice it cannot show as -1, so a value
// outside the range is taken as the setting's default.
#pragma once

#include <cstdint>

#include "common/settings_schema.h"

namespace kestrine::engine {

struct Choice {
    const schema::IntegerValue& value;
    int32_t least;
    int32_t most;
};

inline constexpr Choice kChangeTypeChoice{schema::kChangeType, 0, 2};
inline constexpr Choice kIntervalTypeChoice{schema::kIntervalType, 0, 2};
inline constexpr Choice kFilterChoice{schema::kFilter, 0, 6};
inline constexpr Choice kLargeViewTypeChoice{schema::kLargeViewType, 0, 6};
inline constexpr Choice kSmallViewTypeChoice{schema::kSmallViewType, 0, 6};
inline constexpr Choice kCorePriorityChoice{schema::kCorePriority, 0, 6};
inline constexpr Choice kTrayClickActionChoice{schema::kTrayClickAction, 0, 2};
inline constexpr Choice kMonitorModeChoice{schema::kMonitorMode, 0, 3};

}  // namespace kestrine::engine
