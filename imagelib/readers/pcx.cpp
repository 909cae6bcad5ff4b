// ZSoft PCX Technical Reference Manual (version 5). Tolerated on purpose: a first
// byte other than 10 or 205 gives an empty picture, runs may cross the end of a
// plane or a row, any encoding value other than 1 is read as uncompressed, an
// 8-bit file without the palette marker in its last 769 bytes shows grey levels.
#include <algorithm>
#include <array>

#include "readers/reader_support.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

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

PaletteEntry Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {b, g, r, 0};
}

class TPCXGraphic {
  public:
    explicit TPCXGraphic(const ReadSource& src) : in_(src.data) {}

    Bitmap Load() {
        if (!ReadImageProperties()) return {};
        const PixelFormat format = TargetFormat();
        // Each row of every plane must hold its pixels; the counted bytes per line
        // are what the file stores (padding included).
        const std::size_t neededLine = (std::size_t{width_} * bits_ + 7) / 8;
        if (bytesPerLine_ < neededLine) throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        const std::size_t scanBytes = std::size_t{bytesPerLine_} * planes_;
        const std::size_t total = MulOrThrow(scanBytes, height_, kFormat);
        // A run of up to 63 bytes takes two bytes of the file.
        RequireData(in_, rle_ ? total / 63 * 2 : total, 1);

        Bitmap bmp(width_, height_, format, kFormat);
        std::vector<std::uint8_t> scan(scanBytes);
        for (std::uint32_t y = 0; y < height_; ++y) {
            ReadScanLine(scan);
            StoreRow(scan, bmp.row(y));
        }
        SetPalette(bmp);
        return bmp;
    }

  private:
    bool ReadImageProperties() {
        const std::uint8_t maker = in_.u8();
        if (maker != 10 && maker != 205) return false;
        in_.seek(0);
        header_ = in_.bytes(128);
        ByteReader h(header_);
        h.skip(1);
        version_ = h.u8();
        rle_ = h.u8() == 1;
        bits_ = h.u8();
        const std::uint16_t xMin = h.u16le(), yMin = h.u16le(), xMax = h.u16le(), yMax = h.u16le();
        if (xMax < xMin || yMax < yMin) throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        width_ = std::uint32_t{xMax} - xMin + 1u;
        height_ = std::uint32_t{yMax} - yMin + 1u;
        h.seek(65);
        planes_ = h.u8();
        bytesPerLine_ = h.u16le();
        paletteInfo_ = h.u16le();
        return true;
    }

    PixelFormat TargetFormat() const {
        if (planes_ == 1 && bits_ == 1) return PixelFormat::Indexed1;
        if (planes_ == 1 && (bits_ == 2 || bits_ == 4)) return PixelFormat::Indexed4;
        if (planes_ == 1 && bits_ == 8) return PixelFormat::Indexed8;
        if (planes_ == 4 && bits_ == 1) return PixelFormat::Indexed4;
        if (planes_ == 3 && bits_ == 8) return PixelFormat::Bgr24;
        throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
    }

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
                    runLeft_ = c & 0x3Fu;
                    runValue_ = in_.u8();
                    continue;
                }
                scan[i++] = c;
                continue;
            }
            const std::size_t n = std::min(runLeft_, scan.size() - i);
            std::fill_n(scan.begin() + static_cast<std::ptrdiff_t>(i), n, runValue_);
            i += n;
            runLeft_ -= n;
        }
    }

    void StoreRow(const std::vector<std::uint8_t>& scan, std::uint8_t* row) const {
        const std::size_t line = bytesPerLine_;
        if (planes_ == 3) {
            for (std::size_t x = 0; x < width_; ++x) {
                row[3 * x + 2] = scan[x];
                row[3 * x + 1] = scan[line + x];
                row[3 * x] = scan[2 * line + x];
            }
        } else if (planes_ == 4) {
            for (std::size_t x = 0; x < width_; ++x) {
                unsigned index = 0;
                for (unsigned p = 0; p < 4; ++p)
                    index |= ((scan[p * line + x / 8] >> (7 - x % 8)) & 1u) << p;
                row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? index : index << 4);
            }
        } else if (bits_ == 2) {
            for (std::size_t x = 0; x < width_; ++x) {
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
                pal = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
                break;
            case PixelFormat::Indexed4:
                if (version_ == 3) {
                    pal.clear();
                    for (const auto& c : kSystemPalette) pal.push_back(Rgb(c[0], c[1], c[2]));
                } else if (paletteInfo_ == 2) {
                    pal = GreyPalette(bits_ == 2 ? 2 : 4);
                    pal.resize(16);
                } else {
                    pal.assign(16, PaletteEntry{});
                    for (std::size_t i = 0; i < 16; ++i)
                        pal[i] = Rgb(header_[16 + 3 * i], header_[17 + 3 * i], header_[18 + 3 * i]);
                }
                break;
            case PixelFormat::Indexed8: {
                const auto data = in_.data();
                pal = GreyPalette(8);
                if (paletteInfo_ != 2 && data.size() >= 128 + 769 &&
                    data[data.size() - 769] == 12) {
                    const std::uint8_t* p = data.data() + data.size() - 768;
                    for (std::size_t i = 0; i < 256; ++i)
                        pal[i] = Rgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
                }
                break;
            }
            default:
                break;
        }
    }

    ByteReader in_;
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
    return TPCXGraphic(src).Load();
}

}  // namespace rastrel
