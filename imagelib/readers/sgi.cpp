// The SGI Image File Format, version 1.00 (Paul Haeberli, Silicon Graphics). Tolerated
// on purpose: the dimension field is not checked against the sizes, run-length rows
// may end early (the rest of the row stays black) or run long (the excess is
// dropped), channels past the fourth are ignored.
#include <algorithm>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

const char* const kFormat = "sgi, bw or rgb(a)";
constexpr std::size_t kHeaderSize = 512;

class TSGIGraphic : public TGraphicExGraphic {
  public:
    TSGIGraphic() : TGraphicExGraphic(kFormat) {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        if (in_.size() < kHeaderSize || in_.u16be() != 474) return false;
        const std::uint8_t storage = in_.u8();
        bpc_ = in_.u8();
        in_.skip(2);  // dimension
        width_ = in_.u16be();
        height_ = in_.u16be();
        channels_ = in_.u16be();
        if (storage > 1 || (bpc_ != 1 && bpc_ != 2) || channels_ == 0) return false;
        rle_ = storage == 1;
        used_ = channels_ >= 3 ? std::min<std::size_t>(channels_, 4) : 1;
        auto& p = FImageProperties;
        p = {};
        p.Width = width_;
        p.Height = height_;
        p.BitsPerSample = bpc_ * 8u;
        p.SamplesPerPixel = channels_;
        p.BitsPerPixel = p.BitsPerSample * channels_;
        p.Scheme = used_ == 4   ? ColorScheme::RGBA
                   : used_ == 3 ? ColorScheme::RGB
                                : ColorScheme::Grey;
        p.HasAlpha = used_ == 4;
        p.Compression = rle_ ? CompressionType::RLE : CompressionType::None;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        if (width_ == 0 || height_ == 0) Fail(GraphicErrorKind::InvalidImage);
        const std::size_t rowBytes = std::size_t{width_} * bpc_;
        if (rle_) {
            const std::size_t rows = std::size_t{height_} * channels_;
            in_.seek(kHeaderSize);
            RequireData(in_, rows * 8, 1);
            starts_.resize(rows);
            lengths_.resize(rows);
            for (auto& s : starts_) s = in_.u32be();
            for (auto& l : lengths_) l = in_.u32be();
        } else {
            const std::size_t plane = MulOrThrow(rowBytes, height_, kFormat);
            if (in_.size() - kHeaderSize < MulOrThrow(plane, used_, kFormat)) throw ReadError();
        }

        const auto& p = FImageProperties;
        FColorManager.SetSource(p.Scheme, static_cast<int>(p.BitsPerSample),
                                static_cast<int>(used_));
        FColorManager.SetTarget(used_ == 4   ? ColorScheme::BGRA
                                : used_ == 3 ? ColorScheme::BGR
                                             : ColorScheme::Grey);
        AllocateImage(width_, height_, FColorManager.TargetPixelFormat());
        std::vector<std::vector<std::uint8_t>> lines(used_, std::vector<std::uint8_t>(rowBytes));
        const std::uint8_t* planes[4] = {};
        for (std::size_t z = 0; z < used_; ++z) planes[z] = lines[z].data();
        for (std::uint32_t y = 0; y < height_; ++y) {
            for (std::size_t z = 0; z < used_; ++z) ReadRow(y, z, lines[z]);
            FColorManager.ConvertPlanar({planes, used_}, FImage.row(height_ - 1 - y), width_);
        }
    }

  private:
    // One row of one channel as stored samples (big-endian when two bytes wide).
    void ReadRow(std::uint32_t y, std::size_t z, std::vector<std::uint8_t>& line) {
        const std::size_t index = z * height_ + y;
        if (!rle_) {
            in_.seek(kHeaderSize + index * line.size());
            in_.read(line.data(), line.size());
            return;
        }
        std::fill(line.begin(), line.end(), 0);
        if (starts_[index] > in_.size() || lengths_[index] > in_.size() - starts_[index]) {
            throw ReadError();
        }
        ByteReader row(in_.data().subspan(starts_[index], lengths_[index]));
        std::size_t x = 0;
        auto put = [&](std::span<const std::uint8_t> sample) {
            if (x < width_) {
                std::copy(sample.begin(), sample.end(),
                          line.begin() + static_cast<std::ptrdiff_t>(x * bpc_));
            }
            ++x;
        };
        while (!row.atEnd()) {
            const unsigned c = bpc_ == 1 ? row.u8() : (row.u16be() & 0xFFu);
            const std::size_t count = c & 0x7Fu;
            if (count == 0) break;
            if (c & 0x80u) {
                for (std::size_t i = 0; i < count; ++i) put(row.bytes(bpc_));
            } else {
                const auto sample = row.bytes(bpc_);
                for (std::size_t i = 0; i < count && x < width_; ++i) put(sample);
            }
        }
    }

    ByteReader in_{{}};
    std::uint8_t bpc_ = 1;
    bool rle_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint16_t channels_ = 0;
    std::size_t used_ = 1;
    std::vector<std::uint32_t> starts_, lengths_;
};

}  // namespace

Bitmap ReadSgi(const ReadSource& src) {
    TSGIGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
