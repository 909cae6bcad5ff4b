// Adobe Photoshop File Formats Specification (file header, colour mode data, image
// resources, layer and mask information, image data sections; version 1 files).
// Tolerated on purpose: the sections before the merged image are skipped by their
// lengths unread, a PackBits row may run long (the excess is dropped) or end early
// (the rest stays black), channels beyond the ones a mode needs are ignored.
#include <algorithm>
#include <cmath>

#include "readers/reader_support.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

const char* const kFormat = "PSD or PDD";

enum PsdMode : std::uint16_t {
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

std::uint8_t Clamp255(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Photoshop stores CMYK with 255 meaning no ink.
void CmykToBgr(const std::uint8_t* c, std::uint8_t* out) {
    const unsigned k = c[3];
    out[2] = static_cast<std::uint8_t>(c[0] * k / 255u);
    out[1] = static_cast<std::uint8_t>(c[1] * k / 255u);
    out[0] = static_cast<std::uint8_t>(c[2] * k / 255u);
}

// L* 0..255 for 0..100, a* and b* offset by 128; D65 white, sRGB primaries.
void LabToBgr(const std::uint8_t* c, std::uint8_t* out) {
    const double l = c[0] * 100.0 / 255.0, a = c[1] - 128.0, b = c[2] - 128.0;
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    auto inv = [](double t) {
        return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
    };
    const double x = 0.95047 * inv(fx), y = inv(fy), z = 1.08883 * inv(fz);
    auto gamma = [](double v) {
        return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    };
    out[2] = Clamp255(255.0 * gamma(3.2406 * x - 1.5372 * y - 0.4986 * z));
    out[1] = Clamp255(255.0 * gamma(-0.9689 * x + 1.8758 * y + 0.0415 * z));
    out[0] = Clamp255(255.0 * gamma(0.0557 * x - 0.2040 * y + 1.0570 * z));
}

class TPSDGraphic {
  public:
    explicit TPSDGraphic(const ReadSource& src) : in_(src.data) {}

    Bitmap Load() {
        ReadImageProperties();
        if (width_ == 0 || height_ == 0) return {};
        const PixelFormat format = TargetFormat();
        std::vector<PaletteEntry> palette = ReadColorModeData();
        in_.skip(in_.u32be());  // image resources
        in_.skip(in_.u32be());  // layer and mask information

        const std::uint16_t compression = in_.u16be();
        if (compression > 1)
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, "compression");
        rowBytes_ =
            depth_ == 1 ? (std::size_t{width_} + 7) / 8 : MulOrThrow(width_, depth_ / 8, kFormat);
        const std::size_t used = ChannelsUsed();
        const std::size_t rows = MulOrThrow(height_, channels_, kFormat);
        if (compression == 1) {
            RequireData(in_, MulOrThrow(rows, 2, kFormat), 1);
            rowLengths_.resize(rows);
            for (auto& n : rowLengths_) n = in_.u16be();
        } else {
            RequireData(in_, MulOrThrow(MulOrThrow(rowBytes_, height_, kFormat), used, kFormat), 1);
        }

        // Planes are stored one after another; the picture is built from all of them.
        std::vector<std::vector<std::uint8_t>> planes(used);
        const std::size_t plane = MulOrThrow(width_, height_, kFormat);
        MulOrThrow(plane, used, kFormat);
        if (plane * used > kMaxPixelBytes) ThrowTooLarge(kFormat);
        Bitmap bmp(width_, height_, format, kFormat);
        std::vector<std::uint8_t> raw(rowBytes_);
        for (std::size_t c = 0; c < used; ++c) {
            planes[c].resize(format == PixelFormat::Indexed1 ? 0 : plane);
            for (std::uint32_t y = 0; y < height_; ++y) {
                ReadRow(raw, compression == 1 ? rowLengths_[c * height_ + y] : 0, compression == 1);
                if (format == PixelFormat::Indexed1) {
                    std::copy(raw.begin(), raw.end(), bmp.row(y));
                    continue;
                }
                std::uint8_t* dst = planes[c].data() + std::size_t{y} * width_;
                for (std::size_t x = 0; x < width_; ++x)
                    dst[x] = depth_ == 16 ? Reduce16((unsigned{raw[2 * x]} << 8) | raw[2 * x + 1])
                                          : raw[x];
            }
        }
        Compose(bmp, planes, palette);
        return bmp;
    }

  private:
    void ReadImageProperties() {
        if (in_.size() < 26 || in_.u32be() != 0x38425053 /* 8BPS */ || in_.u16be() != 1)
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        in_.skip(6);
        channels_ = in_.u16be();
        height_ = in_.u32be();
        width_ = in_.u32be();
        depth_ = in_.u16be();
        mode_ = in_.u16be();
        if (channels_ == 0 || (depth_ != 1 && depth_ != 8 && depth_ != 16) ||
            width_ > kMaxDimension || height_ > kMaxDimension)
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
    }

    PixelFormat TargetFormat() const {
        switch (mode_) {
            case kBitmap:
                if (depth_ != 1) break;
                return PixelFormat::Indexed1;
            case kGrey:
            case kDuotone:
            case kIndexed:
                if (depth_ == 1 || (mode_ == kIndexed && depth_ != 8)) break;
                return PixelFormat::Indexed8;
            case kRgb:
            case kMultichannel:
                if (depth_ == 1 || channels_ < 3) break;
                return channels_ == 3 ? PixelFormat::Bgr24 : PixelFormat::Bgra32;
            case kCmyk:
                if (depth_ == 1 || channels_ < 4) break;
                return PixelFormat::Bgr24;
            case kLab:
                if (depth_ == 1 || channels_ < 3) break;
                return PixelFormat::Bgr24;
            default:
                break;
        }
        throw GraphicError(GraphicErrorKind::InvalidColorFormat, kFormat);
    }

    std::size_t ChannelsUsed() const {
        switch (mode_) {
            case kRgb:
            case kMultichannel:
                return std::min<std::size_t>(channels_, 4);
            case kCmyk:
                return 4;
            case kLab:
                return 3;
            default:
                return 1;
        }
    }

    // The indexed colour table: all red values, then all green, then all blue.
    std::vector<PaletteEntry> ReadColorModeData() {
        const std::uint32_t length = in_.u32be();
        const auto table = in_.bytes(length);
        std::vector<PaletteEntry> palette;
        if (mode_ != kIndexed) return palette;
        const std::size_t n = std::min<std::size_t>(length / 3, 256);
        palette.assign(256, PaletteEntry{});
        for (std::size_t i = 0; i < n; ++i)
            palette[i] = {table[2 * (length / 3) + i], table[length / 3 + i], table[i], 0};
        return palette;
    }

    void ReadRow(std::vector<std::uint8_t>& out, std::size_t length, bool packed) {
        if (!packed) {
            in_.read(out.data(), out.size());
            return;
        }
        std::fill(out.begin(), out.end(), 0);
        ByteReader row(in_.bytes(length));
        std::size_t x = 0;
        while (!row.atEnd()) {
            const auto n = static_cast<std::int8_t>(row.u8());
            if (n == -128) continue;
            if (n >= 0) {
                const auto lit = row.bytes(static_cast<std::size_t>(n) + 1);
                for (std::uint8_t v : lit)
                    if (x < out.size()) out[x++] = v;
            } else {
                const std::uint8_t v = row.u8();
                for (int i = 0; i < 1 - n && x < out.size(); ++i) out[x++] = v;
            }
        }
    }

    void Compose(Bitmap& bmp, const std::vector<std::vector<std::uint8_t>>& planes,
                 std::vector<PaletteEntry>& palette) const {
        switch (bmp.format()) {
            case PixelFormat::Indexed1:
                bmp.palette() = GreyPalette(1, true);  // white is 0
                return;
            case PixelFormat::Indexed8:
                bmp.palette() = mode_ == kIndexed ? std::move(palette) : GreyPalette(8);
                for (std::uint32_t y = 0; y < height_; ++y)
                    std::copy_n(
                        planes[0].begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width_),
                        width_, bmp.row(y));
                return;
            default:
                break;
        }
        const std::size_t bpp = bmp.format() == PixelFormat::Bgra32 ? 4 : 3;
        for (std::uint32_t y = 0; y < height_; ++y) {
            std::uint8_t* row = bmp.row(y);
            for (std::size_t x = 0; x < width_; ++x) {
                const std::size_t i = std::size_t{y} * width_ + x;
                std::uint8_t s[4] = {};
                for (std::size_t c = 0; c < planes.size(); ++c) s[c] = planes[c][i];
                std::uint8_t* px = row + x * bpp;
                if (mode_ == kCmyk) {
                    CmykToBgr(s, px);
                } else if (mode_ == kLab) {
                    LabToBgr(s, px);
                } else {
                    px[0] = s[2];
                    px[1] = s[1];
                    px[2] = s[0];
                    if (bpp == 4) px[3] = s[3];
                }
            }
        }
    }

    ByteReader in_;
    std::uint16_t channels_ = 0, depth_ = 0, mode_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint16_t> rowLengths_;
};

}  // namespace

Bitmap ReadPsd(const ReadSource& src) {
    return TPSDGraphic(src).Load();
}

}  // namespace rastrel
