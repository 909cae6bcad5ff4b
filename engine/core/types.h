// Small value types shared by the engine's logic.
#pragma once

#include <cstdint>

namespace kestrine::engine {

enum class ChangeDirection : int32_t { Scheduled = 0, Previous = 1, Next = 2 };

// Balloon icon kinds, numbered as the tray's record stores them.
enum class IconKind : int32_t { Information = 1, Error = 3 };

}  // namespace kestrine::engine
