// Rows of any picture as blue-green-red bytes, for the resampler's passes.
#pragma once

#include <cstdint>

#include "core/bitmap.h"

namespace rastrel {

// Row y as width * 3 bytes: the picture's own row for 24-bit pictures,
// otherwise converted into `scratch` (room for width * 3 bytes).
const std::uint8_t* RowAsBgr24(const Bitmap& source, std::uint32_t y, std::uint8_t* scratch);
// The same for a row of `width` pixels of that format and palette.
const std::uint8_t* RowAsBgr24(const std::uint8_t* row, std::uint32_t width, PixelFormat format,
                               const std::vector<PaletteEntry>& palette, std::uint8_t* scratch);

}  // namespace rastrel
