#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPcx(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "pcx", "reader not built yet");
}

}  // namespace rastrel
