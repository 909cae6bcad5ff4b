// ZSoft PCX Technical Reference Manual (version 5). Tolerated on purpose: a first
// byte other than 10 or 205 gives an empty picture, runs may cross the end of a
// plane or a row, any encoding value other than 1 is read as uncompressed, an
// 8-bit file without the palette marker in its last 769 bytes shows grey levels.
#include <algorithm>
#include <array>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

// Decodes PCX pictures into a Bitmap. The header step fills the size, depth, plane and encoding
// fields that the decode step relies on, so it runs first on the same object. Each row is unpacked
// into a buffer holding its planes one after another, then packed or converted into the picture's
// row. The palette is set after the rows, from the header, a fixed table, a grey ramp or the end
// of the file.
const char* const kFormat = "PCX";

// The 16-colour system palette used by files of version 3, which carry none.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kSystemPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// One reader serves one picture: an unfinished run is not reset when a load starts.
class TPCXGraphic : public TGraphicExGraphic {
  public:
    TPCXGraphic() : TGraphicExGraphic(kFormat) {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        const std::uint8_t maker = in_.u8();
        if (maker != 10 && maker != 205) return false;
        in_.seek(0);
        // Taking the 128 header bytes leaves in_ at the first byte of picture data, where
        // ReadScanLine starts. The fields are parsed through a second reader so that this position
        // stays put.
        header_ = in_.bytes(128);
        ByteReader h(header_);
        h.skip(1);
        version_ = h.u8();
        rle_ = h.u8() == 1;
        bits_ = h.u8();
        const std::uint16_t xMin = h.u16le(), yMin = h.u16le(), xMax = h.u16le(), yMax = h.u16le();
        if (xMax < xMin || yMax < yMin) Fail(GraphicErrorKind::InvalidImage);
        // Both corners are inclusive: 0 to 639 gives 640 columns. The sum is made in 32 bits
        // because 0 to 65535 gives 65536.
        width_ = std::uint32_t{xMax} - xMin + 1u;
        height_ = std::uint32_t{yMax} - yMin + 1u;
        const double xDpi = h.u16le(), yDpi = h.u16le();
        h.seek(65);
        planes_ = h.u8();
        bytesPerLine_ = h.u16le();
        paletteInfo_ = h.u16le();
        auto& p = FImageProperties;
        p = {};
        p.Version = version_;
        p.Width = width_;
        p.Height = height_;
        p.BitsPerSample = bits_;
        p.SamplesPerPixel = planes_;
        p.BitsPerPixel = std::uint32_t{bits_} * planes_;
        p.Scheme = bits_ == 8 && planes_ == 3   ? ColorScheme::RGB
                   : bits_ == 8 && planes_ == 4 ? ColorScheme::RGBA
                                                : ColorScheme::Indexed;
        p.HasAlpha = bits_ == 8 && planes_ == 4;
        p.Compression = rle_ ? CompressionType::RLE : CompressionType::None;
        p.XResolution = xDpi;
        p.YResolution = yDpi;
        return true;
    }

    // A wrong first byte leaves the picture empty instead of failing.
    void LoadFromSource(const ReadSource& src) override {
        FImage = Bitmap();
        try {
            if (ReadImageProperties(src.data, 0)) DecodeImage(src);
        } catch (...) {
            // Rows decoded before the failure are dropped, so no half-filled picture stays behind.
            FImage = Bitmap();
            throw;
        }
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        // Asked first because it throws for unsupported depths and planes; StoreRow counts on one
        // of the accepted combinations.
        const PixelFormat format = TargetFormat();
        // Each row of every plane must hold its pixels; the counted bytes per line
        // are what the file stores (padding included).
        const std::size_t neededLine = (std::size_t{width_} * bits_ + 7) / 8;
        // Ten pixels of 1 bit need (10 + 7) / 8 = 2 bytes. With a shorter line StoreRow would read
        // into the next plane or past the buffer.
        if (bytesPerLine_ < neededLine) throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        const std::size_t scanBytes = std::size_t{bytesPerLine_} * planes_;
        const std::size_t total = MulOrThrow(scanBytes, height_, kFormat);
        // A run of up to 63 bytes takes two bytes of the file.
        RequireData(in_, rle_ ? total / 63 * 2 : total, 1);

        AllocateImage(width_, height_, format);
        if (bits_ == 8 && planes_ == 3) {
            FColorManager.SetSource(ColorScheme::RGB, 8, 3);
            FColorManager.SetTarget(ColorScheme::BGR);
        } else if (bits_ == 8 && planes_ == 4) {
            FColorManager.SetSource(ColorScheme::RGBA, 8, 4);
            FColorManager.SetTarget(ColorScheme::BGRA);
        }
        std::vector<std::uint8_t> scan(scanBytes);
        for (std::uint32_t y = 0; y < height_; ++y) {
            ReadScanLine(scan);
            StoreRow(scan, FImage.row(y));
        }
        SetPalette(FImage);
    }

  private:
    PixelFormat TargetFormat() const {
        if (planes_ == 1 && bits_ == 1) return PixelFormat::Indexed1;
        if (planes_ == 1 && (bits_ == 2 || bits_ == 4)) return PixelFormat::Indexed4;
        if (planes_ == 1 && bits_ == 8) return PixelFormat::Indexed8;
        // Two to four planes of one bit make up 4-bit pixels: netpbm writes
        // two or three for 3 to 8 colours, four for 16.
        if (planes_ >= 2 && planes_ <= 4 && bits_ == 1) return PixelFormat::Indexed4;
        if (planes_ == 3 && bits_ == 8) return PixelFormat::Bgr24;
        // Red, green, blue and alpha planes, as ImageMagick writes pictures
        // with alpha.
        if (planes_ == 4 && bits_ == 8) return PixelFormat::Bgra32;
        throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
    }

    // Fills scan with one row of all planes. In packed data a byte with both top bits set holds a
    // count in its low six bits, and the next byte is repeated that often: 0xC5 0x07 gives five
    // bytes of 7. Other bytes stand for themselves.
    void ReadScanLine(std::vector<std::uint8_t>& scan) {
        std::size_t i = 0;
        if (!rle_) {
            in_.read(scan.data(), scan.size());
            return;
        }
        while (i < scan.size()) {
            if (runLeft_ == 0) {
                const std::uint8_t c = in_.u8();
                if ((c & 0xC0) == 0xC0) {
                    // A count of 0 uses up the value byte and writes nothing, since the loop then
                    // finds runLeft_ still 0.
                    runLeft_ = c & 0x3Fu;
                    runValue_ = in_.u8();
                    continue;
                }
                scan[i++] = c;
                continue;
            }
            // The run is cut at the end of the row and the rest waits in runLeft_: with room for 2
            // bytes and a run of 5, the next row starts with the other 3.
            const std::size_t n = std::min(runLeft_, scan.size() - i);
            std::fill_n(scan.begin() + static_cast<std::ptrdiff_t>(i), n, runValue_);
            i += n;
            runLeft_ -= n;
        }
    }

    void StoreRow(const std::vector<std::uint8_t>& scan, std::uint8_t* row) {
        const std::size_t line = bytesPerLine_;
        if (bits_ == 8 && planes_ > 1) {
            const std::uint8_t* planes[4] = {scan.data(), scan.data() + line,
                                             scan.data() + 2 * line, scan.data() + 3 * line};
            // The plane pointers are one stored line apart, so padding is stepped over. With three
            // planes the span leaves out the fourth pointer.
            FColorManager.ConvertPlanar({planes, planes_}, row, width_);
        } else if (planes_ > 1) {
            for (std::size_t x = 0; x < width_; ++x) {
                unsigned index = 0;
                for (unsigned p = 0; p < planes_; ++p) {
                    // Plane p supplies bit p of the index. Pixel 10 lies in byte 1 of its plane at
                    // shift 7 - 2 = 5.
                    index |= ((scan[p * line + x / 8] >> (7 - x % 8)) & 1u) << p;
                }
                // Even pixels take the high half of the byte. The halves are ORed in, so the row
                // has to be zero beforehand.
                row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? index : index << 4);
            }
        } else if (bits_ == 2) {
            for (std::size_t x = 0; x < width_; ++x) {
                // Pixel 5 is in byte 1 at shift 6 - 2 * 1 = 4.
                const unsigned index = (scan[x / 4] >> (6 - 2 * (x % 4))) & 3u;
                row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? index : index << 4);
            }
        } else {
            std::copy_n(scan.begin(), (std::size_t{width_} * bits_ + 7) / 8, row);
        }
    }

    void SetPalette(Bitmap& bmp) const {
        auto& pal = bmp.palette();
        switch (bmp.format()) {
            case PixelFormat::Indexed1:
                pal = FColorManager.GreyscalePalette(1);
                break;
            case PixelFormat::Indexed4:
                if (version_ == 3) {
                    pal = FColorManager.ColorPalette({&kSystemPalette[0][0], 48}, 16,
                                                     PaletteLayout::RGB);
                } else if (paletteInfo_ == 2) {
                    pal = FColorManager.GreyscalePalette(bits_ == 2 ? 2 : 4);
                    // Two-bit pixels reach index 3 at most, but the palette is still brought to
                    // the 16 entries of the 4-bit format.
                    pal.resize(16);
                } else {
                    pal =
                        FColorManager.ColorPalette(header_.subspan(16, 48), 16, PaletteLayout::RGB);
                }
                break;
            case PixelFormat::Indexed8: {
                const auto data = in_.data();
                pal = FColorManager.GreyscalePalette(8);
                // The 769 bytes are the marker and 256 entries of 3 bytes; the size test keeps
                // them clear of the 128-byte header.
                if (paletteInfo_ != 2 && data.size() >= 128 + 769 &&
                    data[data.size() - 769] == 12) {
                    pal = FColorManager.ColorPalette(data.last(768), 256, PaletteLayout::RGB);
                }
                break;
            }
            default:
                break;
        }
    }

    ByteReader in_{{}};
    std::span<const std::uint8_t> header_;
    std::uint8_t version_ = 0, bits_ = 0, planes_ = 0;
    bool rle_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint16_t bytesPerLine_ = 0, paletteInfo_ = 0;
    std::size_t runLeft_ = 0;
    std::uint8_t runValue_ = 0;
};

}  // namespace

Bitmap ReadPcx(const ReadSource& src) {
    TPCXGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
