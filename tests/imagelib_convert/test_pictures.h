// Small pictures and pixel checks shared by the conversion tests.
#pragma once

#include <string>

#include "core/bitmap.h"

namespace rastrel::testing {

inline Bitmap Solid(std::uint32_t w, std::uint32_t h, PaletteEntry c) {
    Bitmap b(w, h, PixelFormat::Bgr24);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            b.row(y)[3 * x] = c.blue;
            b.row(y)[3 * x + 1] = c.green;
            b.row(y)[3 * x + 2] = c.red;
        }
    return b;
}

// Each pixel a different colour: blue = x, green = y, red = 7.
inline Bitmap Coordinates(std::uint32_t w, std::uint32_t h) {
    Bitmap b(w, h, PixelFormat::Bgr24);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            b.row(y)[3 * x] = static_cast<std::uint8_t>(x);
            b.row(y)[3 * x + 1] = static_cast<std::uint8_t>(y);
            b.row(y)[3 * x + 2] = 7;
        }
    return b;
}

inline constexpr PaletteEntry kRed{0, 0, 255, 255};
inline constexpr PaletteEntry kBlue{255, 0, 0, 255};
inline constexpr PaletteEntry kWhite{255, 255, 255, 255};
inline constexpr std::int32_t kBlueArg = 0x00FF0000;  // 0x00BBGGRR

// Rows [y0, y1) that are not entirely `c`, as text ("" when all are).
inline std::string RowsNotOf(const Bitmap& b, std::uint32_t y0, std::uint32_t y1, PaletteEntry c) {
    std::string bad;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = 0; x < b.width(); ++x)
            if (PixelAt(b, x, y) != c) {
                bad += std::to_string(y) + "@" + std::to_string(x) + " ";
                break;
            }
    return bad;
}

}  // namespace rastrel::testing
