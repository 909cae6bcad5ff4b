// Turning a picture into the wallpaper bitmap: a screen-sized canvas with the
// picture placed in the (work) area by the chosen mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/screen.h"
#include "core/bitmap.h"

namespace rastrel {

struct WallpaperOptions {
    std::int32_t largeViewType = 6;
    std::int32_t smallViewType = 6;
    std::int32_t filter = 5;  // only the low byte counts
    std::int32_t backColor = 0;
    bool useWorkArea = false;
};

// The canvas for a loaded picture on a screen of the given geometry. Raises an
// error for a negative mode value, which is no mode.
Bitmap RenderWallpaper(Bitmap picture, const WallpaperOptions& options,
                       const ScreenGeometry& screen);

// ConvertToWallpaper: nullopt when no reader is bound to the file's extension;
// errors of reading and painting propagate, and an empty picture is an error. Without `screen` the current
// geometry is asked for once the picture's size is known. Where the placement
// uses each row of the picture once, the rows go onto the canvas as they are
// decoded.
std::optional<Bitmap> ConvertToWallpaper(const std::string& fileName,
                                         const WallpaperOptions& options,
                                         const ScreenGeometry* screen = nullptr);

// ConvertToWallpaperEx: false (nothing written) when no reader is bound.
bool ConvertToWallpaperFile(const std::string& fileName, const std::string& outFileName,
                            const WallpaperOptions& options,
                            const ScreenGeometry* screen = nullptr);

}  // namespace rastrel
