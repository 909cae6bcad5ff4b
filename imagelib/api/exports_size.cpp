// GetImageFileSize: a picture's size without decoding it where its header says.
#include <cstdint>
#include <limits>

#include "api/boundary.h"
#include "api/picture_size.h"
#include "rastrel.h"

using rastrel::api::ArgumentError;
using rastrel::api::Guard;
using rastrel::api::kFalse8;
using rastrel::api::kTrue8;

extern "C" {

RastrelBool8 GetImageFileSize(const char* fileName, int32_t* width, int32_t* height) {
    return Guard(kFalse8, [&] {
        if (fileName == nullptr) throw ArgumentError("No file name given");
        if (width == nullptr || height == nullptr) {
            throw ArgumentError("No place for the size given");
        }
        const std::optional<rastrel::PictureSize> size = rastrel::FilePictureSize(fileName);
        constexpr std::uint32_t kMost = std::numeric_limits<int32_t>::max();
        if (!size || size->width > kMost || size->height > kMost) return kFalse8;
        *width = static_cast<int32_t>(size->width);
        *height = static_cast<int32_t>(size->height);
        return kTrue8;
    });
}

}  // extern "C"
