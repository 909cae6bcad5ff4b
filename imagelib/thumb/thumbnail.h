// Thumbnails: a picture placed on a canvas of a given size by the placement
// modes of the wallpaper, with their own fill rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/bitmap.h"

namespace rastrel {

// GetThumbnail: the picture resampled to exactly width x height (aspect not
// kept); an empty picture gives a white 24-bit image of that size. Negative
// sizes and unknown filters raise errors.
Bitmap StretchThumbnail(const Bitmap& picture, std::int32_t width, std::int32_t height,
                        std::int32_t filter);

// GetThumbnailEx for a picture that is not empty: the new canvas (or, for the
// stretch mode, the resampled 24-bit picture). A negative mode value paints
// nothing and gives the white canvas.
Bitmap PlaceThumbnail(Bitmap picture, std::int32_t width, std::int32_t height,
                      std::int32_t largeViewType, std::int32_t smallViewType, std::int32_t filter,
                      std::int32_t backColor);

// LoadThumbnailEx: nullopt when no reader is bound to the file's extension, an
// empty bitmap when the reader's picture is empty, else the thumbnail. The
// picture is resampled while it loads where its placement allows.
std::optional<Bitmap> LoadThumbnail(const std::string& fileName, std::int32_t width,
                                    std::int32_t height, std::int32_t largeViewType,
                                    std::int32_t smallViewType, std::int32_t filter,
                                    std::int32_t backColor);

}  // namespace rastrel
