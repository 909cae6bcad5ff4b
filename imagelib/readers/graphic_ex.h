// Common base of the library's own format readers: a picture with its image
// properties and a colour converter.
//
// A reader derives from TGraphicExGraphic, implements ReadImageProperties (the
// validation step: parse the header of image 0 into FImageProperties, return
// false when the data are not this format) and DecodeImage (fill FImage).
// LoadFromSource runs both and raises the invalid-image error with the format
// text when validation fails; readers whose failure leaves an empty picture
// instead override LoadFromSource.
//
// Typical DecodeImage:
//     FColorManager.SetSource(ColorScheme::RGB, 16, 3);   // big-endian samples
//     FColorManager.SetTarget(ColorScheme::BGR);
//     AllocateImage(w, h, FColorManager.TargetPixelFormat());
//     for each row: FColorManager.ConvertRow(src, FImage.row(y), w);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/errors.h"
#include "readers/color_manager.h"
#include "readers/readers.h"

namespace rastrel {

// Option flags of TImageProperties::Options.
enum ImageOption : std::uint32_t {
    ioByteSwapped = 1u << 0,   // multi-byte values are big-endian (swapped for this host)
    ioTiled = 1u << 1,         // TIFF tiles instead of strips
    ioMinIsWhite = 1u << 2,    // grey data: 0 is white
    ioReversedBits = 1u << 3,  // bits are stored least significant first (fill order 2)
    ioUseGamma = 1u << 4,      // FileGamma applies
};

enum class CompressionType : std::uint8_t {
    Unknown,
    None,
    RLE,  // the format's own run-length scheme
    PackedBits,
    LZW,
    CCITTModifiedHuffman,  // TIFF 2
    CCITTRleWord,          // TIFF 32771
    CCITTGroup3,           // TIFF 3
    CCITTGroup4,
    Deflate,
    JPEG,
    OldJPEG,
    ThunderScan,
    LZ77,
    PCDHuffman,
};

struct TImageProperties {
    std::uint32_t Version = 0;
    std::uint32_t Options = 0;  // ImageOption bits
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    ColorScheme Scheme = ColorScheme::RGB;
    std::uint32_t BitsPerSample = 0;
    std::uint32_t SamplesPerPixel = 0;
    std::uint32_t BitsPerPixel = 0;
    CompressionType Compression = CompressionType::Unknown;
    double FileGamma = 1.0;
    double XResolution = 0.0;  // dots per inch
    double YResolution = 0.0;
    bool Interlaced = false;
    bool HasAlpha = false;
    // TIFF
    std::uint32_t RowsPerStrip = 0;
    std::vector<std::uint8_t> JPEGTables;
    std::uint32_t JPEGColorMode = 0;
    std::uint32_t YCbCrSubsampling[2] = {2, 2};
    // Photo CD
    std::uint32_t Rotation = 0;
    bool Overview = false;
    // GIF
    std::uint32_t ImageCount = 0;
    bool LocalColorTable = false;

    bool Has(ImageOption o) const { return (Options & o) != 0; }
};

class TGraphicExGraphic {
  public:
    explicit TGraphicExGraphic(std::string formatText) : FFormatText(std::move(formatText)) {}
    virtual ~TGraphicExGraphic() = default;
    TGraphicExGraphic(const TGraphicExGraphic&) = delete;
    TGraphicExGraphic& operator=(const TGraphicExGraphic&) = delete;

    // Validation step: reads the properties of image `index` (only 0 is used)
    // into ImageProperties(). Returns false when the data are not this format;
    // may also raise ReadError or GraphicError.
    virtual bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned index) = 0;

    // Reads the first picture: validation, then DecodeImage. On any error the
    // picture is left empty and the error passes on.
    virtual void LoadFromSource(const ReadSource& src);

    const TImageProperties& ImageProperties() const { return FImageProperties; }
    const Bitmap& Image() const { return FImage; }
    // Hands the picture over; the reader is left empty.
    Bitmap TakeImage() { return std::move(FImage); }
    const std::string& FormatText() const { return FFormatText; }

  protected:
    // Fills FImage from the data; ImageProperties() are already read.
    virtual void DecodeImage(const ReadSource& src) = 0;

    // Allocates FImage, refusing sizes over kMaxDimension / kMaxPixelBytes with
    // the invalid-image error of the format before anything is allocated.
    void AllocateImage(std::uint32_t width, std::uint32_t height, PixelFormat format);

    // Raises a GraphicError of `kind` with this reader's format text.
    [[noreturn]] void Fail(GraphicErrorKind kind, const std::string& feature = {}) const;

    TImageProperties FImageProperties;
    TColorManager FColorManager;
    Bitmap FImage;
    std::string FFormatText;
};

}  // namespace rastrel
