// JPEG-compressed TIFF strips (compression 7) through libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rastrel::tiff {

enum class JpegOutput { Grey, RGB, CMYK };

class TJpegStripDecoder {
  public:
    // `tables`: the abbreviated table stream of tag 347 (may be empty).
    // `photometricRgb`: the strips hold RGB rather than YCbCr components.
    TJpegStripDecoder(std::span<const std::uint8_t> tables, JpegOutput output, bool photometricRgb);
    ~TJpegStripDecoder();
    TJpegStripDecoder(const TJpegStripDecoder&) = delete;
    TJpegStripDecoder& operator=(const TJpegStripDecoder&) = delete;

    // Decodes one strip into rows of `width` pixels of Components() bytes each,
    // `rows` rows at most, and returns the number of rows written. A frame much
    // wider than `width` or taller than `frameRows` (the rows per strip) is
    // refused; then, as when libjpeg reports an error, ok() turns false.
    std::size_t Decode(std::span<const std::uint8_t> strip, std::uint8_t* out, std::uint32_t width,
                       std::uint32_t rows, std::uint32_t frameRows);
    bool ok() const { return ok_; }
    int Components() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    JpegOutput output_;
    std::vector<std::uint8_t> scratch_;
    bool ok_ = true;
};

}  // namespace rastrel::tiff
