// Reads the plain uncompressed bitmap files the image library writes, to put
// them on the root window. Every read is bounded; sizes are checked before
// anything is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrine::platform {

struct BmpPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> rows;  // top-down, 0x00RRGGBB
};

// 24- and 32-bit uncompressed files (BI_RGB, or BI_BITFIELDS with the usual
// masks); `error` says why anything else is refused.
std::optional<BmpPixels> decodeBmp(const std::vector<uint8_t>& file, std::string& error);
std::optional<BmpPixels> readBmpFile(const std::string& path, std::string& error);

}  // namespace kestrine::platform
