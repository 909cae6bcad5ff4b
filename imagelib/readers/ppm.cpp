// Netpbm formats as documented in the pbm(5), pgm(5) and ppm(5) manual pages, P1 to
// P6. Tolerated on purpose: numbers may be separated by any non-digit, the maximum
// value is not applied (a PGM with maximum 15 keeps its values 0..15), ASCII
// samples above 255 of a map whose maximum is at most 255 keep their low byte, a
// plain PBM may write its digits without separators (each digit is one pixel).
// Maps with a maximum above 255 hold 16-bit samples (two bytes each in binary
// maps), which are reduced like every 16-bit sample, in plain maps too (their
// values above 65535 count as 65535).
#include <algorithm>
#include <cstring>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

const char* const kFormat = "PBM, PGM or PPM";

[[noreturn]] void EndOfFile() {
    throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, "PPM");
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

class TPPMGraphic : public TGraphicExGraphic {
  public:
    TPPMGraphic() : TGraphicExGraphic(kFormat) {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        data_ = data;
        if (data_.size() < 2 || data_[0] != 'P' || data_[1] < '1' || data_[1] > '6') return false;
        const int magic = data_[1] - '0';
        binary_ = magic >= 4;
        kind_ = (magic - 1) % 3 + 1;  // 1 bitmap, 2 grey, 3 colour
        pos_ = 2;
        const std::uint64_t w = NextNumber(), h = NextNumber();
        if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension) {
            Fail(GraphicErrorKind::InvalidImage);
        }
        width_ = static_cast<std::uint32_t>(w);
        height_ = static_cast<std::uint32_t>(h);
        if (kind_ != 1) wide_ = NextNumber() > 255;
        if (binary_) {
            if (pos_ >= data_.size()) EndOfFile();
            ++pos_;  // the single separator before the raster
        }
        auto& p = FImageProperties;
        p = {};
        p.Width = width_;
        p.Height = height_;
        p.Scheme = kind_ == 3 ? ColorScheme::RGB : ColorScheme::Grey;
        p.BitsPerSample = kind_ == 1 ? 1 : wide_ ? 16 : 8;
        p.SamplesPerPixel = kind_ == 3 ? 3 : 1;
        p.BitsPerPixel = p.BitsPerSample * p.SamplesPerPixel;
        p.Compression = CompressionType::None;
        if (kind_ == 1) p.Options |= ioMinIsWhite;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        const std::size_t samples = kind_ == 3 ? 3 : 1;
        const std::size_t values =
            MulOrThrow(MulOrThrow(width_, height_, kFormat), samples, kFormat);
        // Every value needs at least one byte (a digit, or a bit for P4).
        const std::size_t left = data_.size() - pos_;
        if (binary_) {
            const std::size_t need = kind_ == 1 ? (std::size_t{width_} + 7) / 8 * height_
                                                : MulOrThrow(values, wide_ ? 2 : 1, kFormat);
            if (left < need) EndOfFile();
        } else if (left < values) {
            EndOfFile();
        }

        const PixelFormat format = kind_ == 1   ? PixelFormat::Indexed1
                                   : kind_ == 2 ? PixelFormat::Indexed8
                                                : PixelFormat::Bgr24;
        AllocateImage(width_, height_, format);
        if (kind_ == 1) FImage.palette() = FColorManager.GreyscalePalette(1, true);  // 1 is black
        if (kind_ != 1) {
            FColorManager.SetSource(kind_ == 3 ? ColorScheme::RGB : ColorScheme::Grey,
                                    wide_ ? 16 : 8, static_cast<int>(samples));
            FColorManager.SetTarget(kind_ == 3 ? ColorScheme::BGR : ColorScheme::Grey, 8);
        }
        for (std::uint32_t y = 0; y < height_; ++y) {
            std::uint8_t* row = FImage.row(y);
            if (kind_ == 1) {
                ReadBitRow(row);
            } else if (binary_) {
                FColorManager.ConvertRow(data_.data() + pos_, row, width_);
                pos_ += FColorManager.SourceRowBytes(width_);
            } else {
                ReadSampleRow(row, samples);
            }
        }
    }

  private:
    std::uint8_t Byte() {
        if (pos_ >= data_.size()) EndOfFile();
        return data_[pos_++];
    }

    // Skips separators and comments up to the next digit.
    void SkipToDigit() {
        for (;;) {
            const std::uint8_t c = Byte();
            if (IsDigit(c)) {
                --pos_;
                return;
            }
            if (c == '#') {
                while (Byte() != '\n') {
                }
            }
        }
    }

    // The value of the next number, saturated far above any valid size; the low
    // byte stays exact because the wrap below 2^64 keeps it.
    std::uint64_t NextNumber() {
        SkipToDigit();
        std::uint64_t v = 0;
        lowByte_ = 0;
        while (pos_ < data_.size() && IsDigit(data_[pos_])) {
            const unsigned d = data_[pos_++] - '0';
            v = std::min<std::uint64_t>(v * 10 + d, std::uint64_t{1} << 40);
            lowByte_ = static_cast<std::uint8_t>(lowByte_ * 10 + d);
        }
        return v;
    }

    void ReadBitRow(std::uint8_t* row) {
        if (binary_) {
            const std::size_t n = (std::size_t{width_} + 7) / 8;
            std::memcpy(row, data_.data() + pos_, n);
            pos_ += n;
            return;
        }
        for (std::size_t x = 0; x < width_; ++x) {
            SkipToDigit();
            if (Byte() != '0') row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }

    std::uint8_t Sample() {
        const std::uint64_t v = NextNumber();
        return wide_ ? Reduce16(static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 65535)))
                     : lowByte_;
    }

    void ReadSampleRow(std::uint8_t* row, std::size_t samples) {
        for (std::size_t x = 0; x < width_; ++x) {
            if (samples == 1) {
                row[x] = Sample();
                continue;
            }
            row[3 * x + 2] = Sample();
            row[3 * x + 1] = Sample();
            row[3 * x] = Sample();
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    int kind_ = 0;
    bool binary_ = false, wide_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint8_t lowByte_ = 0;
};

}  // namespace

Bitmap ReadPpm(const ReadSource& src) {
    TPPMGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
