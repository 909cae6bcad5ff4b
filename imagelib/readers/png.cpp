#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPng(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "png", "reader not built yet");
}

}  // namespace rastrel
