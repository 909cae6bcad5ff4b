/*
 * Builds the library's exceptions, each handing Error a name and a finished message. A
 * GraphicError either has its message composed by GraphicMessage from kind, format and feature, or
 * takes one ready-made through WithMessage; both ways store the kind and format. The two
 * ThrowTooLarge functions use one way each.
 */
#include "core/errors.h"

#include <cstring>

namespace rastrel {
namespace {

// Only InvalidImage and UnsupportedFeature use `feature`. For InvalidImage it is optional: "PNG"
// with "bad header" gives "Invalid or damaged PNG image (bad header)", and an empty one drops the
// brackets.
std::string GraphicMessage(GraphicErrorKind kind, const std::string& format,
                           const std::string& feature) {
    switch (kind) {
        case GraphicErrorKind::InvalidImage:
            // A codec library's own account of the damage, when it gives one.
            return "Invalid or damaged " + format + " image" +
                   (feature.empty() ? std::string() : " (" + feature + ")");
        case GraphicErrorKind::UnsupportedFeature:
            return "Unsupported " + format + " feature: " + feature;
        case GraphicErrorKind::InvalidColorFormat:
            return "Unsupported " + format + " colour format";
        case GraphicErrorKind::ChecksumError:
            return format + " chunk checksum mismatch";
        case GraphicErrorKind::DecompressionError:
            return format + " image data cannot be decompressed";
        case GraphicErrorKind::ExtraCompressedData:
            return format + " image has extra compressed data after the last row";
        case GraphicErrorKind::InvalidPalette:
            return format + " palette has an invalid length";
        case GraphicErrorKind::UnknownCriticalChunk:
            return "Unrecognised critical chunk";
        case GraphicErrorKind::UnexpectedEndOfFile:
            return "Unexpected end of " + format + " file";
    }
    // Serves a kind that has no case above.
    return "Invalid image";
}

}  // namespace

GraphicError::GraphicError(GraphicErrorKind kind, const std::string& formatText,
                           const std::string& feature)
    : Error("EInvalidGraphic", GraphicMessage(kind, formatText, feature)),
      kind_(kind),
      format_(formatText) {}

// The unnamed int carries no value; it only tells this constructor from the composing one, which
// also takes a kind and two strings.
GraphicError::GraphicError(GraphicErrorKind kind, std::string formatText, std::string message, int)
    : Error("EInvalidGraphic", message), kind_(kind), format_(std::move(formatText)) {}

GraphicError GraphicError::WithMessage(GraphicErrorKind kind, const std::string& formatText,
                                       const std::string& message) {
    // Without the 0, the message would be taken as a feature and wrapped in composed text.
    return GraphicError(kind, formatText, message, 0);
}

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : Error("EFOpenError", "Cannot open file \"" + path + "\". " + reason) {}

ReadError::ReadError(const std::string& what) : Error("EReadError", what) {}

// For sizes whose arithmetic overflowed, as in MulOrThrow, where there is no width and height to
// report.
void ThrowTooLarge(const std::string& formatText) {
    throw GraphicError(GraphicErrorKind::InvalidImage, formatText);
}

// A BMP 300000 wide and 10 high exceeds kMaxDimension (262144) and gives "Invalid BMP image:
// picture too large: 300000 × 10". The kind is the same as without a size, so handlers that test
// it treat both alike.
void ThrowTooLarge(const std::string& formatText, std::uint64_t width, std::uint64_t height) {
    throw GraphicError::WithMessage(GraphicErrorKind::InvalidImage, formatText,
                                    "Invalid " + formatText +
                                        " image: picture too large: " + std::to_string(width) +
                                        " \u00d7 " + std::to_string(height));
}

}  // namespace rastrel
