#include "api/load.h"

#include "core/byte_reader.h"
#include "readers/readers.h"

namespace rastrel {

std::optional<Bitmap> LoadPicture(const std::string& fileName) {
    // Replaced by the registry lookup; until then only .bmp is known.
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const auto data = ReadWholeFile(fileName);
    return ReadBmp({data, fileName});
}

}  // namespace rastrel
