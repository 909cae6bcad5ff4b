// The library's own bitmap: what a BitmapHandle points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pixel_memory.h"

namespace rastrel {

enum class PixelFormat : std::uint8_t {
    Indexed1 = 1,  // palette
    Indexed4 = 4,  // palette, high nibble first
    Indexed8 = 8,  // palette
    Rgb555 = 15,   // 16-bit little-endian words, x-r5-g5-b5
    Rgb565 = 16,   // 16-bit little-endian words, r5-g6-b5
    Bgr24 = 24,    // blue, green, red
    Bgra32 = 32,   // blue, green, red, alpha
};

int BitsPerPixel(PixelFormat f);
bool HasPalette(PixelFormat f);

struct PaletteEntry {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// Throws the invalid-image error of `formatText` ("picture too large") when a
// picture of this size exceeds kMaxDimension or kMaxPixelBytes.
void CheckPictureSize(std::uint32_t width, std::uint32_t height, PixelFormat format,
                      const std::string& formatText);

// Rows are top-down; each row holds `stride()` bytes, padded to 4 bytes as in a
// DIB so that BMP files can be written row by row. Pixels start zeroed.
class Bitmap {
  public:
    Bitmap() = default;
    // Throws the invalid-image error of `formatText` when the size exceeds
    // kMaxDimension or kMaxPixelBytes.
    Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format,
           const std::string& formatText = "bitmap");
    // How the pixel memory begins: faulted in at once (fastest when this thread
    // writes it), or page by page at first touch (when worker threads write it
    // while this one goes on).
    enum class Pages : std::uint8_t { Populated, OnFirstTouch };
    Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format, Pages pages);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return stride_; }

    std::uint8_t* row(std::uint32_t y) { return pixels_.data() + std::size_t{y} * stride_; }
    const std::uint8_t* row(std::uint32_t y) const {
        return pixels_.data() + std::size_t{y} * stride_;
    }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::size_t byteSize() const { return pixels_.size(); }

    std::vector<PaletteEntry>& palette() { return palette_; }
    const std::vector<PaletteEntry>& palette() const { return palette_; }

    // Bytes of one row without padding (width * bits / 8, rounded up).
    static std::size_t RowBytes(std::uint32_t width, PixelFormat format);
    // Stride for a width and format (RowBytes rounded up to 4).
    static std::size_t Stride(std::uint32_t width, PixelFormat format);

  private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    PixelFormat format_ = PixelFormat::Bgr24;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> pixels_;
    std::vector<PaletteEntry> palette_;
};

// One pixel as blue, green, red, alpha; palette formats are looked up (alpha 255
// unless the format carries alpha). Indexes outside the palette give black.
PaletteEntry PixelAt(const Bitmap& bmp, std::uint32_t x, std::uint32_t y);
// The same for pixel x of a row of that format and palette.
PaletteEntry PixelOf(const std::uint8_t* row, std::uint32_t x, PixelFormat format,
                     const std::vector<PaletteEntry>& palette);

// Expands any format to 32-bit BGRA rows of `destStride` bytes (alpha 255 for
// formats without alpha): all rows, or rows first .. first + count - 1.
void CopyToBgra32(const Bitmap& bmp, std::uint8_t* dest, std::size_t destStride);
void CopyToBgra32(const Bitmap& bmp, std::uint32_t first, std::uint32_t count, std::uint8_t* dest,
                  std::size_t destStride);

// A grey ramp of 2^bits entries, black to white (or white to black when inverted).
std::vector<PaletteEntry> GreyPalette(int bits, bool minIsWhite = false);

}  // namespace rastrel
