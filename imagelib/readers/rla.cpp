#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadRla(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "rla", "reader not built yet");
}

}  // namespace rastrel
