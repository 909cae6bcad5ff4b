#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadEps(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "eps", "reader not built yet");
}

}  // namespace rastrel
