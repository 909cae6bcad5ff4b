// Windows bitmap files (.bmp, .dib, .rle) after the Windows bitmap file format
// as documented for BITMAPFILEHEADER, BITMAPCOREHEADER and BITMAPINFOHEADER to
// BITMAPV5HEADER. Tolerated on purpose: a colour table shorter than its depth
// (limited by the pixel data offset), a zero pixel data offset (data follow the
// colour table), RLE runs that pass the end of a row (cut off). The picture
// keeps the file's depth where a pixel format of ours matches; other bit-field
// layouts become 24 bits, or 32 bits when an alpha mask is given.
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/byte_reader.h"
#include "core/checked.h"
#include "core/errors.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "BMP";

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

[[noreturn]] void Invalid() {
    throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    bool core = false;                      // 12-byte header: colour table of 3-byte entries
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// One colour channel of a bit-field layout.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = static_cast<unsigned>(std::countr_zero(m));
        max = m >> shift;
        // A mask must be one run of bits.
        if ((max & (max + 1)) != 0) Invalid();
    }
    std::uint8_t Scale(std::uint32_t v) const {
        if (max == 0) return 0;
        const std::uint64_t c = (v & mask) >> shift;
        return static_cast<std::uint8_t>((c * 255 + max / 2) / max);
    }
};

Header ReadHeader(ByteReader& in) {
    Header h;
    const std::uint32_t size = in.u32le();
    if (size == 12) {
        h.core = true;
        h.width = in.u16le();
        h.height = in.u16le();
        in.skip(2);  // planes
        h.bits = in.u16le();
        return h;
    }
    if (size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124) {
        throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "header size");
    }
    const std::size_t headerStart = in.position() - 4;
    const std::int32_t width = in.i32le();
    const std::int32_t height = in.i32le();
    in.skip(2);  // planes
    h.bits = in.u16le();
    h.compression = in.u32le();
    in.skip(12);  // image size, resolution
    h.colorsUsed = in.u32le();
    in.skip(4);  // important colours
    if (width <= 0 || height == 0 || height == INT32_MIN) Invalid();
    // The 64-byte header of the other family numbers its compressions apart
    // from 2 differently (Huffman, RLE24); none of those is read.
    if (size == 64 && h.compression > kRle4) {
        throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "compression");
    }
    h.width = static_cast<std::uint32_t>(width);
    h.topDown = height < 0;
    h.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    // Versions after 40 bytes hold the masks in the header; the 64-byte one
    // carries no masks at all.
    if (size >= 52 && size != 64) {
        for (int i = 0; i < 3; ++i) h.masks[i] = in.u32le();
        if (size >= 56) h.masks[3] = in.u32le();
    }
    in.seek(headerStart + size);
    if (size == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        for (int i = 0; i < 3; ++i) h.masks[i] = in.u32le();
        if (h.compression == kAlphaBitFields) h.masks[3] = in.u32le();
    }
    // Bit fields without any colour mask: the plain layout of the depth.
    if ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
        (h.masks[0] | h.masks[1] | h.masks[2]) == 0) {
        const bool wide = h.bits == 32;
        h.masks[0] = wide ? 0x00FF0000 : 0x7C00;
        h.masks[1] = wide ? 0x0000FF00 : 0x03E0;
        h.masks[2] = wide ? 0x000000FF : 0x001F;
    }
    return h;
}

void CheckLayout(const Header& h) {
    switch (h.compression) {
        case kRgb:
            if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 &&
                h.bits != 32) {
                Invalid();
            }
            break;
        case kRle8:
            if (h.bits != 8 || h.topDown) Invalid();
            break;
        case kRle4:
            if (h.bits != 4 || h.topDown) Invalid();
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (h.bits != 16 && h.bits != 32) Invalid();
            break;
        case kJpeg:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "JPEG compression");
        case kPng:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "PNG compression");
        default:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "compression");
    }
    if (h.core && h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24) Invalid();
}

std::vector<PaletteEntry> ReadPalette(ByteReader& in, const Header& h, std::uint32_t dataOffset) {
    if (h.bits > 8) return {};
    const std::size_t entryBytes = h.core ? 3 : 4;
    std::size_t count = std::size_t{1} << h.bits;
    if (h.colorsUsed != 0) count = std::min<std::size_t>(count, h.colorsUsed);
    if (dataOffset > in.position()) {
        count = std::min(count, (dataOffset - in.position()) / entryBytes);
    }
    std::vector<PaletteEntry> palette(count);
    for (PaletteEntry& e : palette) {
        e.blue = in.u8();
        e.green = in.u8();
        e.red = in.u8();
        if (!h.core) in.skip(1);
    }
    return palette;
}

// Row y of the file (rows run bottom-up unless the header says otherwise).
std::uint32_t TargetRow(const Header& h, std::uint32_t fileRow) {
    return h.topDown ? fileRow : h.height - 1 - fileRow;
}

void ReadRaw(ByteReader& in, const Header& h, Bitmap& out) {
    const std::size_t fileStride = Bitmap::Stride(h.width, out.format());
    if (MulOrThrow(fileStride, h.height, kFormat) > in.remaining()) throw ReadError();
    const std::size_t rowBytes = Bitmap::RowBytes(h.width, out.format());
    for (std::uint32_t y = 0; y < h.height; ++y) {
        std::memcpy(out.row(TargetRow(h, y)), in.bytes(fileStride).data(), rowBytes);
    }
}

// Bit-field pixels of 16 or 32 bits into a 24- or 32-bit picture.
void ReadBitFields(ByteReader& in, const Header& h, Bitmap& out) {
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const unsigned inBytes = h.bits / 8;
    const unsigned outBytes = out.format() == PixelFormat::Bgra32 ? 4 : 3;
    const std::size_t fileStride = (std::size_t{h.width} * inBytes + 3) & ~std::size_t{3};
    if (MulOrThrow(fileStride, h.height, kFormat) > in.remaining()) throw ReadError();
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::uint8_t* src = in.bytes(fileStride).data();
        std::uint8_t* dst = out.row(TargetRow(h, y));
        for (std::uint32_t x = 0; x < h.width; ++x, src += inBytes, dst += outBytes) {
            std::uint32_t v = src[0] | (std::uint32_t{src[1]} << 8);
            if (inBytes == 4) v |= (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[3]} << 24);
            dst[0] = blue.Scale(v);
            dst[1] = green.Scale(v);
            dst[2] = red.Scale(v);
            if (outBytes == 4) dst[3] = alpha.mask != 0 ? alpha.Scale(v) : 255;
        }
    }
}

void PutIndex(Bitmap& out, std::uint32_t x, std::uint32_t y, unsigned index) {
    std::uint8_t* r = out.row(y);
    if (out.format() == PixelFormat::Indexed8) {
        r[x] = static_cast<std::uint8_t>(index);
    } else if (x & 1) {
        r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0xF0) | (index & 0x0F));
    } else {
        r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0x0F) | (index << 4));
    }
}

// RLE8 and RLE4: pixels skipped by a delta or an early end of line keep index 0.
// The data must end with the end-of-bitmap escape; running out before it is an
// error rather than a silently partial picture.
void ReadRle(ByteReader& in, const Header& h, Bitmap& out) {
    const bool four = h.compression == kRle4;
    std::uint32_t x = 0, y = 0;  // y counts file rows, bottom-up
    auto put = [&](unsigned index) {
        if (x < h.width && y < h.height) PutIndex(out, x, h.height - 1 - y, index);
        ++x;
    };
    while (true) {
        const unsigned count = in.u8();
        const unsigned value = in.u8();
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // delta
                x += in.u8();
                y += in.u8();
                break;
            default: {  // absolute run, padded to a 16-bit boundary
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                const auto run = in.bytes(bytes);
                for (unsigned i = 0; i < value; ++i) {
                    put(four ? ((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4)) : run[i]);
                }
                if (bytes & 1) in.skip(1);
                break;
            }
        }
        // Everything past the last row is dropped, but the stream must still end.
        y = std::min(y, h.height);
        x = std::min(x, h.width);
    }
}

bool IsMasks(const Header& h, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return h.masks[0] == r && h.masks[1] == g && h.masks[2] == b;
}

// The picture format for the header, and whether rows can be copied as they are.
PixelFormat ChooseFormat(Header& h, bool& raw) {
    raw = true;
    switch (h.bits) {
        case 1:
            return PixelFormat::Indexed1;
        case 4:
            return PixelFormat::Indexed4;
        case 8:
            return PixelFormat::Indexed8;
        case 24:
            return PixelFormat::Bgr24;
        default:
            break;
    }
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (h.bits == 16) {
        if (!fields) return PixelFormat::Rgb555;
        if (h.masks[3] == 0 && IsMasks(h, 0x7C00, 0x03E0, 0x001F)) return PixelFormat::Rgb555;
        if (h.masks[3] == 0 && IsMasks(h, 0xF800, 0x07E0, 0x001F)) return PixelFormat::Rgb565;
        raw = false;
        return h.masks[3] != 0 ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
    }
    // 32 bits: the plain layout keeps its fourth byte as it is.
    if (!fields) return PixelFormat::Bgra32;
    if (IsMasks(h, 0x00FF0000, 0x0000FF00, 0x000000FF) &&
        (h.masks[3] == 0 || h.masks[3] == 0xFF000000)) {
        return PixelFormat::Bgra32;
    }
    raw = false;
    return PixelFormat::Bgra32;
}

}  // namespace

Bitmap ReadBmp(const ReadSource& src) {
    ByteReader in(src.data);
    if (in.size() < 2 || in.data()[0] != 'B' || in.data()[1] != 'M') Invalid();
    in.skip(10);  // signature, file size, reserved
    const std::uint32_t dataOffset = in.u32le();
    Header h = ReadHeader(in);
    if (h.width == 0 || h.height == 0) Invalid();
    CheckLayout(h);
    bool raw = true;
    const PixelFormat format = ChooseFormat(h, raw);
    std::vector<PaletteEntry> palette = ReadPalette(in, h, dataOffset);
    if (dataOffset != 0) in.seek(dataOffset);
    // Uncompressed data must all be there before anything is allocated, so a
    // forged size costs nothing.
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (!rle) {
        const std::size_t fileStride = (MulOrThrow(h.width, h.bits, kFormat) + 31) / 32 * 4;
        if (MulOrThrow(fileStride, h.height, kFormat) > in.remaining()) throw ReadError();
    }
    Bitmap out(h.width, h.height, format, kFormat);
    if (HasPalette(format)) out.palette() = std::move(palette);
    if (rle) {
        ReadRle(in, h, out);
    } else if (raw) {
        ReadRaw(in, h, out);
    } else {
        ReadBitFields(in, h, out);
    }
    return out;
}

}  // namespace rastrel
