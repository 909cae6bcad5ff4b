#include "readers/readers.h"

#include "core/errors.h"

namespace rastrel {

Bitmap ReadPsd(const ReadSource&) {
    throw GraphicError(GraphicErrorKind::UnsupportedFeature, "psd", "reader not built yet");
}

}  // namespace rastrel
