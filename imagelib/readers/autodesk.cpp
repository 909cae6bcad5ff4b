#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadAutodesk(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "autodesk", "reader not built yet");
}

}  // namespace rastrel
