// Row-by-row colour conversion shared by the format readers.
//
// A reader describes its source layout (scheme, bits per sample, samples per
// pixel, byte order of 16-bit samples) and a target (indexed/grey with 1, 4 or 8
// bits, BGR or BGRA), then converts each row with ConvertRow or ConvertPlanar.
//
// Sample rules:
// - Indexed and grey targets keep the sample value as it is (it is an index
//   into the palette the reader sets); values wider than 8 bits are reduced to
//   8 bits first. Build grey palettes with GreyscalePalette(source bits).
// - Colour targets take every component to 8 bits: 8 bits as they are, 16 bits
//   as v * 255 / 65535 truncated, other widths as v * 255 / (2^n - 1) truncated.
// - Alpha (GreyAlpha, RGBA, BGRA sources) is kept as the fourth byte of a BGRA
//   target and dropped for other targets; it is never blended.
// - With gamma on (SetGamma), colour components and palettes made here go
//   through the gamma table; alpha and index values never do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bitmap.h"

namespace rastrel {

enum class ColorScheme : std::uint8_t {
    Indexed,
    Grey,
    GreyAlpha,
    RGB,
    RGBA,
    BGR,
    BGRA,
    CMY,
    CMYK,
    CIELab,    // L 0..255 for 0..100, a and b signed bytes (as in TIFF)
    YCbCr,     // chroma centred on 128 (or 32768 for 16-bit samples)
    PhotoYCC,  // Photo CD: Y, C1, C2
};

// Number of channels a scheme carries per pixel.
int ChannelCount(ColorScheme scheme);

// The layout of one colour map: all reds, then all greens, then all blues
// (Planar, as TIFF and Photoshop store them) or red, green, blue per entry
// (RGB; BGR likewise with blue first).
enum class PaletteLayout : std::uint8_t { Planar, RGB, BGR };

class TColorManager {
  public:
    TColorManager();

    // Source layout. bitsPerSample 1..16; samplesPerPixel 0 means "as the scheme
    // has" — extra samples beyond the scheme's channels are skipped. 16-bit
    // samples are big-endian unless bigEndian is false. Samples narrower than 8
    // bits are packed most significant bit first, rows starting on a byte.
    void SetSource(ColorScheme scheme, int bitsPerSample, int samplesPerPixel = 0,
                   bool bigEndian = true);
    // Target: Indexed or Grey with 1, 4 or 8 bits, BGR or BGRA with 8 bits.
    void SetTarget(ColorScheme scheme, int bitsPerSample = 8);

    // Weights of red, green and blue used by the YCbCr and PhotoYCC conversions
    // (default 0.299, 0.587, 0.114).
    void SetYCbCrCoefficients(double red, double green, double blue);
    // Coding range of YCbCr samples as TIFF's ReferenceBlackWhite gives it, in
    // 8-bit units: black and white of Y, then of Cb, then of Cr (default 0, 255,
    // 128, 255, 128, 255, full range). Ignored unless every white lies above
    // its black.
    void SetYCbCrReference(const std::array<double, 6>& blackWhite);

    // Turns the gamma table on for a file gamma (1.0 when not positive) and a
    // display gamma of 2.2.
    void SetGamma(double fileGamma, double displayGamma = 2.2);
    bool GammaOn() const { return gammaOn_; }
    const std::array<std::uint8_t, 256>& GammaTable() const { return gamma_; }

    // The pixel format the target produces.
    PixelFormat TargetPixelFormat() const;
    // Bytes one source row of `width` pixels occupies (bits rounded up to bytes).
    std::size_t SourceRowBytes(std::uint32_t width) const;

    // Converts `width` pixels of one interleaved source row into `target`, which
    // must hold Bitmap::RowBytes(width, TargetPixelFormat()) bytes.
    // `source` must hold SourceRowBytes(width) bytes.
    void ConvertRow(const std::uint8_t* source, std::uint8_t* target, std::uint32_t width);

    // As ConvertRow for planar data: planes[c] holds channel c of the row, each
    // sample bitsPerSample wide (packed like a one-sample row).
    void ConvertPlanar(std::span<const std::uint8_t* const> planes, std::uint8_t* target,
                       std::uint32_t width);

    // A linear grey ramp of 2^bits entries (bits 1..8), gamma applied when on.
    std::vector<PaletteEntry> GreyscalePalette(int bits, bool minIsWhite = false) const;
    // A palette of `count` entries from a colour map of 8-bit or 16-bit
    // components (16-bit ones reduced like samples; byte order as the source's).
    // `map` must hold count * 3 components.
    std::vector<PaletteEntry> ColorPalette(std::span<const std::uint8_t> map, std::size_t count,
                                           PaletteLayout layout, int bitsPerComponent = 8) const;

    // Reduces a 16-bit sample to 8 bits (v * 255 / 65535, truncated).
    static std::uint8_t Reduce16(std::uint32_t v) {
        return static_cast<std::uint8_t>(v * 255u / 65535u);
    }

  private:
    void UnpackRow(const std::uint8_t* source, std::uint32_t width);
    void EmitRow(std::uint8_t* target, std::uint32_t width);
    std::uint8_t ToByte(std::uint32_t v) const;
    std::uint8_t G(std::uint8_t v) const { return gammaOn_ ? gamma_[v] : v; }

    ColorScheme sourceScheme_ = ColorScheme::RGB;
    int sourceBits_ = 8;
    int sourceSamples_ = 3;
    bool bigEndian_ = true;
    ColorScheme targetScheme_ = ColorScheme::BGR;
    int targetBits_ = 8;
    double lumaRed_ = 0.299, lumaGreen_ = 0.587, lumaBlue_ = 0.114;
    // Y' = (Y - yBlack_) * yScale_, C' = (C - black) * scale.
    double yBlack_ = 0.0, yScale_ = 1.0;
    double cbBlack_ = 128.0, cbScale_ = 1.0, crBlack_ = 128.0, crScale_ = 1.0;
    bool gammaOn_ = false;
    std::array<std::uint8_t, 256> gamma_{};
    std::vector<std::uint16_t> samples_;  // one row, raw sample values
};

}  // namespace rastrel
