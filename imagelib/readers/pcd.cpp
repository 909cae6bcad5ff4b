#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPcd(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "pcd", "reader not built yet");
}

}  // namespace rastrel
