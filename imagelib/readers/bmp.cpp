#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadBmp(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "bmp", "reader not built yet");
}

}  // namespace rastrel
