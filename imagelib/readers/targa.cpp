// Truevision TGA File Format Specification 2.0 (types 1, 2, 3 and their RLE forms
// 9, 10, 11). Tolerated on purpose: any header is taken as it stands, runs may
// cross row ends, bit 4 of the descriptor (right-to-left) is ignored, 16-bit
// colour pixels are read as 5-5-5 with the top bit dropped, the colour map may
// start at any first index. Grey pictures of 16 bits a pixel are grey and alpha,
// as writers store them: the first byte is the grey value, the second (alpha)
// is dropped.
#include <algorithm>
#include <cstring>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

const char* const kFormat = "Targa";

struct TargaHeader {
    std::uint8_t idLength = 0, colorMapType = 0, imageType = 0;
    std::uint16_t mapFirst = 0, mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t pixelBits = 0, descriptor = 0;
};

class TTargaGraphic : public TGraphicExGraphic {
  public:
    TTargaGraphic() : TGraphicExGraphic(kFormat) {}

    // Any header is taken; only a file shorter than one fails here.
    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        h_.idLength = in_.u8();
        h_.colorMapType = in_.u8();
        h_.imageType = in_.u8();
        h_.mapFirst = in_.u16le();
        h_.mapLength = in_.u16le();
        h_.mapEntryBits = in_.u8();
        in_.skip(4);  // origin
        h_.width = in_.u16le();
        h_.height = in_.u16le();
        h_.pixelBits = in_.u8();
        h_.descriptor = in_.u8();
        rle_ = h_.imageType >= 9;
        auto& p = FImageProperties;
        p = {};
        p.Width = h_.width;
        p.Height = h_.height;
        p.BitsPerPixel = h_.pixelBits;
        p.Compression = rle_ ? CompressionType::RLE : CompressionType::None;
        p.HasAlpha = h_.pixelBits == 32;
        const unsigned base = h_.imageType & 7u;
        p.Scheme = base == 1    ? ColorScheme::Indexed
                   : base == 3  ? ColorScheme::Grey
                   : p.HasAlpha ? ColorScheme::BGRA
                                : ColorScheme::BGR;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        // Type 0 is the format's own "no image data"; a zero side of any other is damage.
        if (h_.imageType == 0) return;
        if (h_.width == 0 || h_.height == 0) Fail(GraphicErrorKind::InvalidImage);
        const PixelFormat format = TargetFormat();
        const std::size_t bpp = (h_.pixelBits + 7u) / 8u;
        in_.skip(h_.idLength);
        std::vector<PaletteEntry> palette = ReadColorMap();

        const std::size_t pixels = std::size_t{h_.width} * h_.height;
        // A run packet holds at most 128 pixels in 1 + bpp bytes.
        RequireData(in_, rle_ ? pixels / 128 * (1 + bpp) : MulOrThrow(pixels, bpp, kFormat), 1);

        AllocateImage(h_.width, h_.height, format);
        if (format == PixelFormat::Indexed8) {
            if (h_.imageType == 1 || h_.imageType == 9) {
                palette.resize(256);
                FImage.palette() = palette;
            } else {
                FImage.palette() = FColorManager.GreyscalePalette(8);
            }
        }
        const bool topDown = (h_.descriptor & 0x20) != 0;
        const bool greyAlpha = format == PixelFormat::Indexed8 && bpp == 2;
        const std::size_t rowBytes = std::size_t{h_.width} * bpp;
        std::vector<std::uint8_t> pairs(greyAlpha ? rowBytes : 0);
        for (std::uint32_t y = 0; y < h_.height; ++y) {
            std::uint8_t* row = FImage.row(topDown ? y : h_.height - 1 - y);
            std::uint8_t* stored = greyAlpha ? pairs.data() : row;
            if (rle_) {
                DecodeRleRow(stored, bpp);
            } else {
                in_.read(stored, rowBytes);
            }
            if (greyAlpha) {
                for (std::size_t x = 0; x < h_.width; ++x) row[x] = pairs[2 * x];
            } else if (bpp == 2) {
                for (std::size_t x = 0; x < h_.width; ++x) row[2 * x + 1] &= 0x7F;
            }
        }
    }

  private:
    PixelFormat TargetFormat() const {
        const unsigned base = h_.imageType & 7u;
        if ((h_.imageType & ~8u) > 3 || base == 0) {
            throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
        }
        if (base == 1 || base == 3) {
            if (h_.pixelBits != 8 && (base != 3 || h_.pixelBits != 16)) {
                throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
            }
            return PixelFormat::Indexed8;
        }
        switch (h_.pixelBits) {
            case 15:
            case 16:
                return PixelFormat::Rgb555;
            case 24:
                return PixelFormat::Bgr24;
            case 32:
                return PixelFormat::Bgra32;
            default:
                throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
        }
    }

    // The map is read for colour-mapped images and skipped for the others.
    std::vector<PaletteEntry> ReadColorMap() {
        std::vector<PaletteEntry> palette;
        if (h_.colorMapType == 0) return palette;
        const std::size_t entryBytes = (h_.mapEntryBits + 7u) / 8u;
        const bool wanted = h_.imageType == 1 || h_.imageType == 9;
        if (!wanted || entryBytes == 0) {
            in_.skip(std::size_t{h_.mapLength} * entryBytes);
            return palette;
        }
        if (entryBytes != 2 && entryBytes != 3 && entryBytes != 4) {
            throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
        }
        palette.resize(256);
        for (std::size_t i = 0; i < h_.mapLength; ++i) {
            PaletteEntry e;
            if (entryBytes == 2) {
                const unsigned v = in_.u16le();
                e.blue = static_cast<std::uint8_t>((v & 31u) * 8u);
                e.green = static_cast<std::uint8_t>(((v >> 5) & 31u) * 8u);
                e.red = static_cast<std::uint8_t>(((v >> 10) & 31u) * 8u);
            } else {
                e.blue = in_.u8();
                e.green = in_.u8();
                e.red = in_.u8();
                if (entryBytes == 4) in_.skip(1);  // palettes carry no alpha
            }
            const std::size_t index = h_.mapFirst + i;
            if (index < palette.size()) palette[index] = e;
        }
        return palette;
    }

    // Packets may run over the end of a row; what is left carries into the next.
    void DecodeRleRow(std::uint8_t* row, std::size_t bpp) {
        std::size_t x = 0;
        while (x < h_.width) {
            if (pendingCount_ == 0) {
                const std::uint8_t packet = in_.u8();
                pendingCount_ = (packet & 0x7Fu) + 1u;
                pendingRun_ = (packet & 0x80u) != 0;
                if (pendingRun_) in_.read(runPixel_, bpp);
            }
            const std::size_t n = std::min<std::size_t>(pendingCount_, h_.width - x);
            if (pendingRun_) {
                for (std::size_t i = 0; i < n; ++i) {
                    std::memcpy(row + (x + i) * bpp, runPixel_, bpp);
                }
            } else {
                in_.read(row + x * bpp, n * bpp);
            }
            x += n;
            pendingCount_ -= n;
        }
    }

    ByteReader in_{{}};
    TargaHeader h_;
    bool rle_ = false;
    std::size_t pendingCount_ = 0;
    bool pendingRun_ = false;
    std::uint8_t runPixel_[4] = {};
};

}  // namespace

Bitmap ReadTarga(const ReadSource& src) {
    TTargaGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
