#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadCut(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "cut", "reader not built yet");
}

}  // namespace rastrel
