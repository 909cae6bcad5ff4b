// Kodak Photo CD image pack, Base resolution (768 x 512) as laid out in the Photo CD
// System description: sector 96 holds rows in pairs, two luma rows of 768 bytes
// followed by one row of each chroma plane of 384 bytes. Tolerated on purpose:
// the rest of the pack (higher resolutions, overview data) is not looked at, and a
// file without either signature gives an empty picture.
#include <cstring>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

constexpr std::size_t kBaseOffset = std::size_t{96} * 2048;
constexpr std::uint32_t kBaseWidth = 768, kBaseHeight = 512;
constexpr std::size_t kChromaWidth = kBaseWidth / 2, kChromaHeight = kBaseHeight / 2;
constexpr std::size_t kRotationByte = 3586;

class TPCDGraphic : public TGraphicExGraphic {
  public:
    TPCDGraphic() : TGraphicExGraphic("PCD") {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        FImageProperties = {};
        const bool overview = data.size() >= 7 && std::memcmp(data.data(), "PCD_OPA", 7) == 0;
        const bool pack = data.size() >= 2051 && std::memcmp(data.data() + 2048, "PCD", 3) == 0;
        if (!overview && !pack) return false;
        if (data.size() <= kRotationByte) throw ReadError();
        auto& p = FImageProperties;
        p.Overview = overview;
        p.Rotation = data[kRotationByte] & 3u;
        const bool turned = p.Rotation == 1 || p.Rotation == 3;
        p.Width = turned ? kBaseHeight : kBaseWidth;
        p.Height = turned ? kBaseWidth : kBaseHeight;
        p.Scheme = ColorScheme::PhotoYCC;
        p.BitsPerSample = 8;
        p.SamplesPerPixel = 3;
        p.BitsPerPixel = 24;
        p.Compression = CompressionType::None;
        return true;
    }

    // Without a signature the picture stays empty instead of failing.
    void LoadFromSource(const ReadSource& src) override {
        FImage = Bitmap();
        if (!ReadImageProperties(src.data, 0)) return;
        DecodeImage(src);
    }

  protected:
    void DecodeImage(const ReadSource& src) override {
        const std::size_t luma = std::size_t{kBaseWidth} * kBaseHeight;
        const std::size_t chroma = kChromaWidth * kChromaHeight;
        if (src.data.size() < kBaseOffset || src.data.size() - kBaseOffset < luma + 2 * chroma) {
            throw ReadError();
        }
        std::vector<std::uint8_t> y(luma), c1(chroma), c2(chroma);
        constexpr std::size_t kLumaPair =
            std::size_t{2} * kBaseWidth;  // two luma rows to each chroma row
        const std::uint8_t* p = src.data.data() + kBaseOffset;
        for (std::size_t pair = 0; pair < kChromaHeight; ++pair) {
            std::memcpy(&y[pair * kLumaPair], p, kLumaPair);
            p += kLumaPair;
            std::memcpy(&c1[pair * kChromaWidth], p, kChromaWidth);
            p += kChromaWidth;
            std::memcpy(&c2[pair * kChromaWidth], p, kChromaWidth);
            p += kChromaWidth;
        }

        FColorManager.SetSource(ColorScheme::PhotoYCC, 8, 3);
        FColorManager.SetTarget(ColorScheme::BGR);
        FColorManager.SetYCbCrCoefficients(0.2125, 0.7154, 0.0721);
        // Upright pixels first, then turned into the picture.
        std::vector<std::uint8_t> upright(luma * 3), ycc(std::size_t{kBaseWidth} * 3);
        for (std::uint32_t row = 0; row < kBaseHeight; ++row) {
            for (std::uint32_t x = 0; x < kBaseWidth; ++x) {
                std::uint8_t* cell = &ycc[std::size_t{x} * 3];
                cell[0] = y[std::size_t{row} * kBaseWidth + x];
                cell[1] = Enlarged(c1, x, row);
                cell[2] = Enlarged(c2, x, row);
            }
            FColorManager.ConvertRow(ycc.data(), &upright[std::size_t{row} * kBaseWidth * 3],
                                     kBaseWidth);
        }

        const auto& props = FImageProperties;
        AllocateImage(props.Width, props.Height, PixelFormat::Bgr24);
        for (std::uint32_t ty = 0; ty < props.Height; ++ty) {
            std::uint8_t* out = FImage.row(ty);
            for (std::uint32_t tx = 0; tx < props.Width; ++tx) {
                std::uint32_t sx = tx, sy = ty;
                switch (props.Rotation) {
                    case 1:  // a quarter turn counter-clockwise
                        sx = kBaseWidth - 1 - ty;
                        sy = tx;
                        break;
                    case 2:
                        sx = kBaseWidth - 1 - tx;
                        sy = kBaseHeight - 1 - ty;
                        break;
                    case 3:  // a quarter turn clockwise
                        sx = ty;
                        sy = kBaseHeight - 1 - tx;
                        break;
                    default:
                        break;
                }
                std::memcpy(out + std::size_t{tx} * 3,
                            &upright[(std::size_t{sy} * kBaseWidth + sx) * 3], 3);
            }
        }
    }

  private:
    // A chroma sample at full resolution: stored samples on even positions, the
    // rounded-up mean of two or four neighbours between them (edges repeat).
    static std::uint8_t Enlarged(const std::vector<std::uint8_t>& c, std::uint32_t x,
                                 std::uint32_t y) {
        const std::size_t i = x / 2, j = y / 2;
        const std::size_t i2 = (x & 1) && i + 1 < kChromaWidth ? i + 1 : i;
        const std::size_t j2 = (y & 1) && j + 1 < kChromaHeight ? j + 1 : j;
        auto at = [&](std::size_t a, std::size_t b) { return unsigned{c[b * kChromaWidth + a]}; };
        if ((x & 1) && (y & 1)) {
            return static_cast<std::uint8_t>((at(i, j) + at(i2, j) + at(i, j2) + at(i2, j2) + 2) /
                                             4);
        }
        if (x & 1) return static_cast<std::uint8_t>((at(i, j) + at(i2, j) + 1) / 2);
        if (y & 1) return static_cast<std::uint8_t>((at(i, j) + at(i, j2) + 1) / 2);
        return static_cast<std::uint8_t>(at(i, j));
    }
};

}  // namespace

Bitmap ReadPcd(const ReadSource& src) {
    TPCDGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
