/*
 * Lays out pixel memory for the palette, 16-bit, 24-bit and 32-bit formats and decodes pixels to
 * blue, green, red, alpha. The constructors check the size, set the stride and give palette
 * formats a grey ramp, which callers can change through palette(). PixelOf decodes one pixel;
 * CopyToBgra32 has faster loops of its own and uses PixelAt, and through it PixelOf, for the two
 * 16-bit formats. Rows and columns are not bounds-checked, so callers must stay inside the bitmap.
 */
#include "core/bitmap.h"

#include <cstring>

#include "core/checked.h"
#include "core/errors.h"

namespace rastrel {

int BitsPerPixel(PixelFormat f) {
    // The enum values double as bit counts, except that Rgb555 gives 15 while its pixels occupy 16
    // bits; RowBytes corrects for this.
    return static_cast<int>(f);
}

bool HasPalette(PixelFormat f) {
    return f == PixelFormat::Indexed1 || f == PixelFormat::Indexed4 || f == PixelFormat::Indexed8;
}

std::size_t Bitmap::RowBytes(std::uint32_t width, PixelFormat format) {
    const std::size_t bits = format == PixelFormat::Rgb555 ? 16 : BitsPerPixel(format);
    // Nine 1-bit pixels need (9 + 7) / 8 = 2 bytes. Widening to size_t first keeps width * bits
    // from wrapping at 32 bits.
    return (std::size_t{width} * bits + 7) / 8;
}

std::size_t Bitmap::Stride(std::uint32_t width, PixelFormat format) {
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: three Bgr24 pixels take
    // 9 bytes, which become 12.
    return (RowBytes(width, format) + 3) & ~std::size_t{3};
}

void CheckPictureSize(std::uint32_t width, std::uint32_t height, PixelFormat format,
                      const std::string& formatText) {
    // Each side is tested alone, so a very long, thin picture is refused even if its bytes would
    // fit. The byte count below uses the stride and so includes row padding; exactly
    // kMaxPixelBytes still passes.
    if (width > kMaxDimension || height > kMaxDimension) ThrowTooLarge(formatText, width, height);
    const std::size_t bytes = MulOrThrow(Bitmap::Stride(width, format), height, formatText);
    if (bytes > kMaxPixelBytes) ThrowTooLarge(formatText, width, height);
}

Bitmap::Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format,
               const std::string& formatText)
    : width_(width), height_(height), format_(format) {
    // Must come before the resize, so that an oversized picture is refused before its memory is
    // requested.
    CheckPictureSize(width, height, format, formatText);
    stride_ = Stride(width, format);
    pixels_.resize(stride_ * std::size_t{height});  // zeroed by the allocator
    if (HasPalette(format)) palette_ = GreyPalette(BitsPerPixel(format));
}

Bitmap::Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format, Pages pages)
    : width_(width),
      height_(height),
      format_(format),
      pixels_(PixelAllocator<std::uint8_t>(pages == Pages::Populated)) {
    CheckPictureSize(width, height, format, "bitmap");
    stride_ = Stride(width, format);
    // This is the first allocation, so the allocator carrying the page choice has to be in place
    // already, from the initialiser list.
    pixels_.resize(stride_ * std::size_t{height});  // zeroed by the allocator
    if (HasPalette(format)) palette_ = GreyPalette(BitsPerPixel(format));
}

PaletteEntry PixelAt(const Bitmap& bmp, std::uint32_t x, std::uint32_t y) {
    return PixelOf(bmp.row(y), x, bmp.format(), bmp.palette());
}

PaletteEntry PixelOf(const std::uint8_t* r, std::uint32_t x, PixelFormat format,
                     const std::vector<PaletteEntry>& palette) {
    const std::size_t i = x;
    // The palette's own alpha is ignored, since GreyPalette for one stores 0 there and its pixels
    // would come out transparent.
    auto fromPalette = [&](unsigned index) {
        if (index >= palette.size()) return PaletteEntry{0, 0, 0, 255};
        PaletteEntry e = palette[index];
        e.alpha = 255;
        return e;
    };
    switch (format) {
        case PixelFormat::Indexed1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 7
            // - 2 = 5.
            return fromPalette((r[x >> 3] >> (7 - (x & 7))) & 1);
        case PixelFormat::Indexed4:
            return fromPalette((x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4));
        case PixelFormat::Indexed8:
            return fromPalette(r[x]);
        case PixelFormat::Rgb555: {
            const unsigned v = r[2 * i] | (r[2 * i + 1] << 8);
            // Copies the top bits into the low ones so that the full range is reached: 31 gives
            // 248 | 7 = 255, where a plain shift would stop at 248.
            auto expand5 = [](unsigned c) {
                return static_cast<std::uint8_t>((c << 3) | (c >> 2));
            };
            return {expand5(v & 31), expand5((v >> 5) & 31), expand5((v >> 10) & 31), 255};
        }
        case PixelFormat::Rgb565: {
            const unsigned v = r[2 * i] | (r[2 * i + 1] << 8);
            auto expand5 = [](unsigned c) {
                return static_cast<std::uint8_t>((c << 3) | (c >> 2));
            };
            // Green has six bits here, so it shifts by 2 and refills from the top two: 63 gives
            // 252 | 3 = 255.
            const unsigned g = (v >> 5) & 63;
            return {expand5(v & 31), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
                    expand5((v >> 11) & 31), 255};
        }
        case PixelFormat::Bgr24:
            return {r[3 * i], r[3 * i + 1], r[3 * i + 2], 255};
        case PixelFormat::Bgra32:
            return {r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]};
    }
    // Reached only when format holds a value outside the enumeration; the result is all zeros,
    // alpha included.
    return {};
}

void CopyToBgra32(const Bitmap& bmp, std::uint8_t* dest, std::size_t destStride) {
    CopyToBgra32(bmp, 0, bmp.height(), dest, destStride);
}

void CopyToBgra32(const Bitmap& bmp, std::uint32_t first, std::uint32_t count, std::uint8_t* dest,
                  std::size_t destStride) {
    const std::size_t w = bmp.width();
    // Palette formats go through a 256-entry table so that every index, even
    // one past the palette, costs one lookup.
    std::uint8_t table[256][4];
    if (HasPalette(bmp.format())) {
        for (unsigned i = 0; i < 256; ++i) {
            // Matches PixelOf: an index past the palette gives black, and alpha is forced to 255
            // below.
            const PaletteEntry e = i < bmp.palette().size() ? bmp.palette()[i] : PaletteEntry{};
            table[i][0] = e.blue;
            table[i][1] = e.green;
            table[i][2] = e.red;
            table[i][3] = 255;
        }
    }
    // The caller must keep first + count within the height. Row `first` lands at the start of
    // dest, so a band of rows needs a buffer for just that band.
    for (std::uint32_t y = first; y < first + count; ++y) {
        std::uint8_t* out = dest + std::size_t{y - first} * destStride;
        const std::uint8_t* in = bmp.row(y);
        // In this switch, continue goes on to the next row, while break leads to the
        // pixel-by-pixel loop below.
        switch (bmp.format()) {
            case PixelFormat::Bgra32:
                // Copies the pixels without padding, so bytes of dest beyond w * 4 in a row keep
                // their old contents.
                std::memcpy(out, in, w * 4);
                continue;
            case PixelFormat::Bgr24:
                for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = 255;
                }
                continue;
            case PixelFormat::Indexed8:
                for (std::size_t x = 0; x < w; ++x, out += 4) std::memcpy(out, table[in[x]], 4);
                continue;
            case PixelFormat::Indexed4:
                for (std::size_t x = 0; x < w; ++x, out += 4) {
                    const unsigned i = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
                    std::memcpy(out, table[i], 4);
                }
                continue;
            case PixelFormat::Indexed1:
                for (std::size_t x = 0; x < w; ++x, out += 4) {
                    std::memcpy(out, table[(in[x >> 3] >> (7 - (x & 7))) & 1], 4);
                }
                continue;
            default:
                break;
        }
        for (std::uint32_t x = 0; x < bmp.width(); ++x) {
            const PaletteEntry p = PixelAt(bmp, x, y);
            std::uint8_t* px = out + std::size_t{x} * 4;
            px[0] = p.blue;
            px[1] = p.green;
            px[2] = p.red;
            px[3] = p.alpha;
        }
    }
}

std::vector<PaletteEntry> GreyPalette(int bits, bool minIsWhite) {
    const unsigned count = 1u << bits;
    std::vector<PaletteEntry> pal(count);
    for (unsigned i = 0; i < count; ++i) {
        // Spreads the entries evenly over 0 to 255: 4 bits give 16 entries in steps of 17, 1 bit
        // gives 0 and 255. The test for a single entry avoids dividing by zero when bits is 0.
        unsigned v = count == 1 ? 0 : i * 255 / (count - 1);
        if (minIsWhite) v = 255 - v;
        const auto c = static_cast<std::uint8_t>(v);
        pal[i] = {c, c, c, 0};
    }
    return pal;
}

}  // namespace rastrel
