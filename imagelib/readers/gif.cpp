// GIF after the GIF89a specification (CompuServe, 1990; GIF87a likewise).
// Tolerated on purpose: any version text and any case of "GIF"; LZW data with
// codes out of range or a missing end code (decoding stops, the rest of the
// picture stays index 0); a table full at 4096 codes without a clear code.
#include <algorithm>
#include <array>
#include <cctype>

#include "core/byte_reader.h"
#include "readers/graphic_ex.h"

namespace rastrel {
namespace {

constexpr unsigned kMaxCodes = 4096;

// Decodes GIF LZW data, handing each index to `sink` until it returns false,
// and stopping at the end code, at the end of the data or at a code that
// cannot be valid.
template <typename Sink>
void DecodeLzw(std::span<const std::uint8_t> data, unsigned minCodeSize, Sink&& sink) {
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint8_t, kMaxCodes> firstByte{};
    std::array<std::uint16_t, kMaxCodes> length{};
    std::array<std::uint8_t, kMaxCodes> string{};
    for (unsigned i = 0; i < clearCode; ++i) {
        suffix[i] = static_cast<std::uint8_t>(i);
        firstByte[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }

    unsigned codeSize = minCodeSize + 1;
    unsigned nextCode = endCode + 1;
    int previous = -1;
    std::uint32_t bitBuffer = 0;
    unsigned bitCount = 0;
    std::size_t pos = 0;

    for (;;) {
        while (bitCount < codeSize) {
            if (pos >= data.size()) return;
            bitBuffer |= std::uint32_t{data[pos++]} << bitCount;
            bitCount += 8;
        }
        const unsigned code = bitBuffer & ((1u << codeSize) - 1);
        bitBuffer >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }
        if (code == endCode) return;

        if (previous < 0) {
            if (code >= clearCode) return;  // the first code must be a root
        } else if (code > nextCode || (code == nextCode && nextCode >= kMaxCodes)) {
            return;
        }

        if (previous >= 0 && nextCode < kMaxCodes) {
            const auto p = static_cast<unsigned>(previous);
            prefix[nextCode] = static_cast<std::uint16_t>(p);
            firstByte[nextCode] = firstByte[p];
            // The code being defined stands for previous + its own first byte.
            suffix[nextCode] = code == nextCode ? firstByte[p] : firstByte[code];
            length[nextCode] = static_cast<std::uint16_t>(length[p] + 1);
            ++nextCode;
            if (nextCode == (1u << codeSize) && codeSize < 12) ++codeSize;
        }

        const std::size_t len = length[code];
        unsigned c = code;
        for (std::size_t i = len; i-- > 0;) {
            string[i] = suffix[c];
            c = prefix[c];
        }
        for (std::size_t i = 0; i < len; ++i) {
            if (!sink(string[i])) return;
        }
        previous = static_cast<int>(code);
    }
}

class TGIFGraphic : public TGraphicExGraphic {
  public:
    TGIFGraphic() : TGraphicExGraphic("GIF") {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        FImageProperties = {};
        ByteReader r(data);
        if (data.size() < 13) return false;
        const auto sig = r.bytes(6);
        if (std::toupper(sig[0]) != 'G' || std::toupper(sig[1]) != 'I' ||
            std::toupper(sig[2]) != 'F') {
            return false;
        }
        FImageProperties.Width = r.u16le();
        FImageProperties.Height = r.u16le();
        const std::uint8_t packed = r.u8();
        r.skip(2);  // background index, aspect ratio
        FImageProperties.Scheme = ColorScheme::Indexed;
        FImageProperties.BitsPerSample = 8;
        FImageProperties.SamplesPerPixel = 1;
        FImageProperties.BitsPerPixel = 8;
        FImageProperties.Compression = CompressionType::LZW;
        if (packed & 0x80) {
            globalCount_ = 2u << (packed & 7);
            globalTable_ = r.bytes(globalCount_ * 3);
        } else {
            globalCount_ = 0;
            globalTable_ = {};
        }
        afterHeader_ = r.position();
        return true;
    }

  protected:
    void DecodeImage(const ReadSource& src) override {
        ByteReader r(src.data);
        r.seek(afterHeader_);
        for (;;) {
            const std::uint8_t introducer = r.u8();
            if (introducer == 0x3B) return;  // trailer before any image: empty picture
            if (introducer == 0x21) {
                r.skip(1);  // label
                SkipSubBlocks(r);
                continue;
            }
            if (introducer != 0x2C) Fail(GraphicErrorKind::InvalidImage);
            ReadFirstImage(r);
            return;
        }
    }

  private:
    static void SkipSubBlocks(ByteReader& r) {
        for (std::uint8_t n = r.u8(); n != 0; n = r.u8()) r.skip(n);
    }

    void ReadFirstImage(ByteReader& r) {
        r.skip(4);  // left, top
        const std::uint32_t w = r.u16le(), h = r.u16le();
        const std::uint8_t packed = r.u8();
        std::span<const std::uint8_t> table = globalTable_;
        std::size_t count = globalCount_;
        FImageProperties.LocalColorTable = (packed & 0x80) != 0;
        if (FImageProperties.LocalColorTable) {
            count = 2u << (packed & 7);
            table = r.bytes(count * 3);
        }
        FImageProperties.Interlaced = (packed & 0x40) != 0;
        FImageProperties.Width = w;
        FImageProperties.Height = h;
        FImageProperties.ImageCount = 1;
        if (w == 0 || h == 0) Fail(GraphicErrorKind::InvalidImage);

        const unsigned minCodeSize = r.u8();
        if (minCodeSize < 1 || minCodeSize > 11) Fail(GraphicErrorKind::InvalidImage);

        AllocateImage(w, h, PixelFormat::Indexed8);
        FImage.palette() = count ? FColorManager.ColorPalette(table, count, PaletteLayout::RGB)
                                 : FColorManager.GreyscalePalette(8);

        // Gather the sub-blocks; the total cannot exceed the file.
        std::vector<std::uint8_t> lzw;
        for (std::uint8_t n = r.u8(); n != 0; n = r.u8()) {
            const auto block = r.bytes(n);
            lzw.insert(lzw.end(), block.begin(), block.end());
        }

        // Indexes go straight into the rows, in the order the passes store them.
        constexpr std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const bool interlaced = FImageProperties.Interlaced;
        int pass = 0;
        std::uint32_t x = 0, y = 0;
        std::uint8_t* row = FImage.row(0);
        DecodeLzw(lzw, minCodeSize, [&](std::uint8_t index) {
            row[x] = index;
            if (++x < w) return true;
            x = 0;
            y += interlaced ? kStep[pass] : 1;
            while (interlaced && y >= h && pass < 3) y = kStart[++pass];
            if (y >= h) return false;
            row = FImage.row(y);
            return true;
        });
    }

    std::span<const std::uint8_t> globalTable_;
    std::size_t globalCount_ = 0;
    std::size_t afterHeader_ = 0;
};

}  // namespace

Bitmap ReadGif(const ReadSource& src) {
    TGIFGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
