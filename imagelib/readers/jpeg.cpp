#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadJpeg(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "jpeg", "reader not built yet");
}

}  // namespace rastrel
