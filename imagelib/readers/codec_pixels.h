// What the codec readers share: the size check made before a codec allocates
// anything, and the copy of a codec's red-green-blue samples into the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bitmap.h"
#include "core/checked.h"

namespace rastrel {

// Pictures of the codec readers above this many pixels are refused before
// decoding (4 bytes a pixel fill the library's pixel limit).
inline constexpr std::uint64_t kCodecMaxPixels = kMaxPixelBytes / 4;

// The invalid-image error of `formatText` for an empty size, and the
// too-large one beyond kMaxDimension or `maxPixels`.
void CheckCodecSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels,
                    const char* formatText);

// `pixels` interleaved samples, red first (alpha last when `alpha`), into
// blue-green-red(-alpha) pixels. The 16-bit form takes native-endian words of
// which `maxValue` is full scale (1023 for 10 bits) and reduces them as 16-bit
// samples are reduced everywhere: v * 255 / maxValue, truncated.
void CopyRgbRun(const std::uint8_t* rgb, std::uint8_t* out, std::size_t pixels, bool alpha);
void CopyRgbRun16(const std::uint8_t* rgb16, std::uint8_t* out, std::size_t pixels, bool alpha,
                  std::uint32_t maxValue);

// Threads for a codec decoding a picture of `pixels`: one a half megapixel,
// within ThreadLimit. Starting threads costs more than a small picture
// takes to decode.
unsigned CodecThreads(std::uint64_t pixels);

// The bitmap of the codec's result: 32-bit with alpha, else 24-bit.
Bitmap CodecBitmap(std::uint32_t width, std::uint32_t height, bool alpha, const char* formatText);

}  // namespace rastrel
