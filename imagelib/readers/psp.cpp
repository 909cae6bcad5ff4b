#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPsp(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "psp", "reader not built yet");
}

}  // namespace rastrel
