#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPpm(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "ppm", "reader not built yet");
}

}  // namespace rastrel
