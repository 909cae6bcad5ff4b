// Files the tool writes from 32-bit BGRA rows (as CopyBitmapRows gives them),
// fetched a band at a time so that a large picture is never copied whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rastrel::tool {

struct BgraRows {
    std::int32_t width = 0, height = 0;
    // Fills rows first .. first + count - 1, width * 4 bytes each, into dest.
    std::function<void(std::int32_t first, std::int32_t count, std::uint8_t* dest)> fetch;
};

// A plain BMP: 32 bits per pixel when keepAlpha, else 24; rows bottom-up.
// Throws std::runtime_error when the file cannot be written.
void WriteBmpFile(const std::string& path, const BgraRows& image, bool keepAlpha);
// Binary PPM (alpha dropped) or PAM with RGB_ALPHA tuples.
void WriteNetpbmFile(const std::string& path, const BgraRows& image, bool withAlpha);

}  // namespace rastrel::tool
