// Reads the small text files of /proc, /sys and /etc, whose sizes stat() does not tell.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrine::platform {

// The whole file up to `limit` bytes (a longer one is cut there); nullopt when
// it cannot be opened or read.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit = 1 << 20);

}  // namespace kestrine::platform
