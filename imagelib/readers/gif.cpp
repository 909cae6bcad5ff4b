#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadGif(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "gif", "reader not built yet");
}

}  // namespace rastrel
