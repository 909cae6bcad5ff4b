// One thumbnail through the image library: the library is opened for this call
// and released exactly once, so any thread may call this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrine::engine {

struct Thumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;  // rows of width * 4 bytes, top-down
};

struct ThumbnailRequest {
    std::string image;
    int32_t width = 200;
    int32_t height = 150;
    int32_t largeViewType = 6;  // best fit
    int32_t smallViewType = 0;  // centre
    int32_t filter = 1;         // triangle
    int32_t backColor = 0;
};

// Empty when the library or one of its exports is missing, or the picture
// gives no thumbnail.
std::optional<Thumbnail> LoadThumbnail(const std::string& libraryPath,
                                       const ThumbnailRequest& request);

}  // namespace kestrine::engine
