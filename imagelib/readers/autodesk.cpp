// Autodesk Animator CEL/PIC image file layout (the 32-byte header with magic
// 0x9119 described in the Animator file format notes). Tolerated on purpose: the
// depth, compression and position fields are not checked; palette values above
// 63 are scaled like the others, wrapping in their byte.
#include "readers/reader_support.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

const char* const kFormat = "Autodesk";

class TAutodeskGraphic {
  public:
    explicit TAutodeskGraphic(const ReadSource& src) : in_(src.data) {}

    Bitmap Load() {
        ReadImageProperties();
        if (width_ == 0 || height_ == 0) return {};
        std::vector<PaletteEntry> palette(256);
        for (auto& e : palette) {
            const auto r = in_.u8(), g = in_.u8(), b = in_.u8();
            e = {static_cast<std::uint8_t>(b * 4), static_cast<std::uint8_t>(g * 4),
                 static_cast<std::uint8_t>(r * 4), 0};
        }
        RequireData(in_, MulOrThrow(width_, height_, kFormat), 1);
        Bitmap bmp(width_, height_, PixelFormat::Indexed8, kFormat);
        bmp.palette() = std::move(palette);
        for (std::uint32_t y = 0; y < height_; ++y) in_.read(bmp.row(y), width_);
        return bmp;
    }

  private:
    void ReadImageProperties() {
        if (in_.size() < 32 || in_.u16le() != 0x9119)
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        width_ = in_.u16le();
        height_ = in_.u16le();
        in_.seek(32);
    }

    ByteReader in_;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace

Bitmap ReadAutodesk(const ReadSource& src) {
    return TAutodeskGraphic(src).Load();
}

}  // namespace rastrel
