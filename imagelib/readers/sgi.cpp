// The SGI Image File Format, version 1.00 (Paul Haeberli, Silicon Graphics). Tolerated
// on purpose: the dimension field is not checked against the sizes, run-length rows
// may end early (the rest of the row stays black) or run long (the excess is
// dropped), channels past the fourth are ignored.
#include <algorithm>

#include "readers/reader_support.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

const char* const kFormat = "sgi, bw or rgb(a)";
constexpr std::size_t kHeaderSize = 512;

class TSGIGraphic {
  public:
    explicit TSGIGraphic(const ReadSource& src) : in_(src.data) {}

    Bitmap Load() {
        ReadImageProperties();
        if (width_ == 0 || height_ == 0) return {};
        const std::size_t used = channels_ >= 3 ? std::min<std::size_t>(channels_, 4) : 1;
        const PixelFormat format = used == 4   ? PixelFormat::Bgra32
                                   : used == 3 ? PixelFormat::Bgr24
                                               : PixelFormat::Indexed8;
        if (!rle_) {
            const std::size_t plane =
                MulOrThrow(MulOrThrow(width_, height_, kFormat), bpc_, kFormat);
            if (in_.size() - kHeaderSize < MulOrThrow(plane, used, kFormat)) throw ReadError();
        }

        Bitmap bmp(width_, height_, format, kFormat);
        std::vector<std::uint8_t> line(width_);
        for (std::size_t z = 0; z < used; ++z) {
            // Blue, green, red, alpha order in the picture for channels red, green, blue, alpha.
            const std::size_t offset = used == 1 ? 0 : (z < 3 ? 2 - z : 3);
            for (std::uint32_t y = 0; y < height_; ++y) {
                ReadRow(y, z, line);
                std::uint8_t* row = bmp.row(height_ - 1 - y);
                for (std::size_t x = 0; x < width_; ++x) row[x * used + offset] = line[x];
            }
        }
        return bmp;
    }

  private:
    void ReadImageProperties() {
        if (in_.size() < kHeaderSize || in_.u16be() != 474)
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        const std::uint8_t storage = in_.u8();
        bpc_ = in_.u8();
        in_.skip(2);  // dimension
        width_ = in_.u16be();
        height_ = in_.u16be();
        channels_ = in_.u16be();
        if (storage > 1 || (bpc_ != 1 && bpc_ != 2) || channels_ == 0)
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
        rle_ = storage == 1;
        if (rle_) {
            const std::size_t rows = std::size_t{height_} * channels_;
            in_.seek(kHeaderSize);
            RequireData(in_, rows * 8, 1);
            starts_.resize(rows);
            lengths_.resize(rows);
            for (auto& s : starts_) s = in_.u32be();
            for (auto& l : lengths_) l = in_.u32be();
        }
    }

    void ReadRow(std::uint32_t y, std::size_t z, std::vector<std::uint8_t>& line) {
        const std::size_t index = z * height_ + y;
        if (!rle_) {
            in_.seek(kHeaderSize + index * width_ * bpc_);
            for (auto& v : line) v = bpc_ == 1 ? in_.u8() : Reduce16(in_.u16be());
            return;
        }
        std::fill(line.begin(), line.end(), 0);
        if (starts_[index] > in_.size() || lengths_[index] > in_.size() - starts_[index])
            throw ReadError();
        ByteReader row(in_.data().subspan(starts_[index], lengths_[index]));
        auto sample = [&] { return bpc_ == 1 ? row.u8() : Reduce16(row.u16be()); };
        std::size_t x = 0;
        while (!row.atEnd()) {
            const unsigned c = bpc_ == 1 ? row.u8() : (row.u16be() & 0xFFu);
            const std::size_t count = c & 0x7Fu;
            if (count == 0) break;
            if (c & 0x80u) {
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint8_t v = sample();
                    if (x < width_) line[x++] = v;
                }
            } else {
                const std::uint8_t v = sample();
                for (std::size_t i = 0; i < count && x < width_; ++i) line[x++] = v;
            }
        }
    }

    ByteReader in_;
    std::uint8_t bpc_ = 1;
    bool rle_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint16_t channels_ = 0;
    std::vector<std::uint32_t> starts_, lengths_;
};

}  // namespace

Bitmap ReadSgi(const ReadSource& src) {
    return TSGIGraphic(src).Load();
}

}  // namespace rastrel
