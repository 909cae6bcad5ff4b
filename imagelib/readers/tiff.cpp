#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadTiff(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "tiff", "reader not built yet");
}

}  // namespace rastrel
