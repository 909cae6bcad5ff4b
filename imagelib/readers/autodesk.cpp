// Autodesk Animator CEL/PIC image file layout (the 32-byte header with magic
// 0x9119 described in the Animator file format notes). Tolerated on purpose: the
// depth, compression and position fields are not checked; palette values above
// 63 are scaled like the others, wrapping in their byte.
#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

const char* const kFormat = "Autodesk";

class TAutodeskGraphic : public TGraphicExGraphic {
  public:
    TAutodeskGraphic() : TGraphicExGraphic(kFormat) {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        if (in_.size() < 32 || in_.u16le() != 0x9119) return false;
        width_ = in_.u16le();
        height_ = in_.u16le();
        in_.seek(32);
        auto& p = FImageProperties;
        p = {};
        p.Width = width_;
        p.Height = height_;
        p.Scheme = ColorScheme::Indexed;
        p.BitsPerSample = p.BitsPerPixel = 8;
        p.SamplesPerPixel = 1;
        p.Compression = CompressionType::None;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        if (width_ == 0 || height_ == 0) Fail(GraphicErrorKind::InvalidImage);
        // Three 6-bit values an entry, each scaled by 4.
        std::vector<std::uint8_t> map(768);
        in_.read(map.data(), map.size());
        for (auto& v : map) v = static_cast<std::uint8_t>(v * 4);
        RequireData(in_, MulOrThrow(width_, height_, kFormat), 1);
        AllocateImage(width_, height_, PixelFormat::Indexed8);
        FImage.palette() = FColorManager.ColorPalette(map, 256, PaletteLayout::RGB);
        for (std::uint32_t y = 0; y < height_; ++y) in_.read(FImage.row(y), width_);
    }

  private:
    ByteReader in_{{}};
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace

Bitmap ReadAutodesk(const ReadSource& src) {
    TAutodeskGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
