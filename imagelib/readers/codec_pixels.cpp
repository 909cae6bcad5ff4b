/*
 * Shared steps for pictures decoded by outside codecs: bounding the size, choosing a thread count,
 * making the 24- or 32-bit bitmap, and turning red-first samples of 8 or 16 bits into its
 * blue-first bytes.
 */
#include "readers/codec_pixels.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "resample/resample.h"

namespace rastrel {

void CheckCodecSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels,
                    const char* formatText) {
    if (width == 0 || height == 0) throw GraphicError(GraphicErrorKind::InvalidImage, formatText);
    // The product is evaluated only once both sides are within kMaxDimension, so huge 64-bit sizes
    // cannot wrap it past the limit.
    if (width > kMaxDimension || height > kMaxDimension || width * height > maxPixels) {
        ThrowTooLarge(formatText, width, height);
    }
}

void CopyRgbRun(const std::uint8_t* rgb, std::uint8_t* out, std::size_t pixels, bool alpha) {
    if (alpha) {
        for (std::size_t i = 0; i < pixels; ++i, rgb += 4, out += 4) {
            // Written before rgb[0] is read, so `out` must not be the same buffer as `rgb`.
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            out[3] = rgb[3];
        }
    } else {
        for (std::size_t i = 0; i < pixels; ++i, rgb += 3, out += 3) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
}

void CopyRgbRun16(const std::uint8_t* rgb16, std::uint8_t* out, std::size_t pixels, bool alpha,
                  std::uint32_t maxValue) {
    const std::size_t channels = alpha ? 4 : 3;
    // Zero stands for the full 16-bit range and also must not reach the division below.
    if (maxValue == 0) maxValue = 65535;
    auto sample = [&](std::size_t i) {
        std::uint16_t v;
        std::memcpy(&v, rgb16 + i * 2, 2);  // codecs do not promise aligned rows
        // Clamping keeps the result within 255; with maxValue 1023, a sample of 512 gives 130560 /
        // 1023 = 127, rounded down.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(v, maxValue) * 255u / maxValue);
    };
    for (std::size_t p = 0; p < pixels; ++p, out += channels) {
        const std::size_t at = p * channels;
        out[0] = sample(at + 2);
        out[1] = sample(at + 1);
        out[2] = sample(at);
        if (alpha) out[3] = sample(at + 3);
    }
}

unsigned CodecThreads(std::uint64_t pixels) {
    // One thread per started 524288 pixels: 1920 x 1080 gives 3 + 1 = 4, before the cap.
    const std::uint64_t wanted = pixels / (std::uint64_t{1} << 19) + 1;
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, ThreadLimit()));
}

Bitmap CodecBitmap(std::uint32_t width, std::uint32_t height, bool alpha, const char* formatText) {
    return Bitmap(width, height, alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24, formatText);
}

}  // namespace rastrel
