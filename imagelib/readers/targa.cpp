#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadTarga(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "targa", "reader not built yet");
}

}  // namespace rastrel
