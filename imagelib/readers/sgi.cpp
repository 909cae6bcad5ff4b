#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadSgi(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "sgi", "reader not built yet");
}

}  // namespace rastrel
