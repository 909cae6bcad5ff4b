// Files the tool writes from 32-bit BGRA rows (as CopyBitmapPixels gives them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rastrel::tool {

struct BgraImage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top-down, width * 4 bytes each
};

// A plain BMP: 32 bits per pixel when keepAlpha, else 24; rows bottom-up.
// Throws std::runtime_error when the file cannot be written.
void WriteBmpFile(const std::string& path, const BgraImage& image, bool keepAlpha);
// Binary PPM (alpha dropped) or PAM with RGB_ALPHA tuples.
void WriteNetpbmFile(const std::string& path, const BgraImage& image, bool withAlpha);

}  // namespace rastrel::tool
