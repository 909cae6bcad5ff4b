/*
 * Runs a reader's validation before its decoding and turns a false validation result into an
 * exception. The picture is emptied first and again on failure, so neither an earlier picture nor
 * a half-decoded one remains.
 */
#include "readers/graphic_ex.h"

namespace rastrel {

void TGraphicExGraphic::LoadFromSource(const ReadSource& src) {
    FImage = Bitmap();
    try {
        if (!ReadImageProperties(src.data, 0)) Fail(GraphicErrorKind::InvalidImage);
        DecodeImage(src);
    } catch (...) {
        FImage = Bitmap();
        throw;
    }
}

void TGraphicExGraphic::AllocateImage(std::uint32_t width, std::uint32_t height,
                                      PixelFormat format) {
    FImage = Bitmap(width, height, format, FFormatText);
}

void TGraphicExGraphic::Fail(GraphicErrorKind kind, const std::string& feature) const {
    throw GraphicError(kind, FFormatText, feature);
}

}  // namespace rastrel
