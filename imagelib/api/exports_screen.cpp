// ConvertToWallpaperForScreen: the wallpaper conversion for a geometry the
// caller names (one monitor of several, or all of them spanned as one).
#include <string>

#include "api/boundary.h"
#include "convert/convert.h"
#include "rastrel.h"

using rastrel::api::ArgumentError;
using rastrel::api::Guard;
using rastrel::api::kFalse32;
using rastrel::api::kTrue32;

extern "C" {

// Arguments are checked in order, and the first bad one is reported through the last error. False
// with an empty last error means the conversion itself returned false without throwing.
RastrelBool32 ConvertToWallpaperForScreen(const char* fileName, const char* outFileName,
                                          int32_t largeViewType, int32_t smallViewType,
                                          int32_t filter, int32_t backColor, int32_t useWorkArea,
                                          int32_t screenWidth, int32_t screenHeight,
                                          int32_t workLeft, int32_t workTop, int32_t workRight,
                                          int32_t workBottom) {
    return Guard(kFalse32, [&] {
        if (fileName == nullptr) throw ArgumentError("No file name given");
        if (outFileName == nullptr) throw ArgumentError("No output file name given");
        // Both sizes must be positive before the unsigned casts below, where -1 would turn into
        // 4294967295.
        if (screenWidth <= 0 || screenHeight <= 0) {
            throw ArgumentError("Screen size " + std::to_string(screenWidth) + "x" +
                                std::to_string(screenHeight) + " is empty");
        }
        const rastrel::Rect workArea{workLeft, workTop, workRight, workBottom};
        // The area is only read when it is used; an empty one cannot take a picture.
        if (useWorkArea != 0 && (workArea.width() <= 0 || workArea.height() <= 0)) {
            // The numbers appear as left, top, right, bottom, in the order the caller passed them.
            throw ArgumentError("Work area " + std::to_string(workLeft) + "," +
                                std::to_string(workTop) + "," + std::to_string(workRight) + "," +
                                std::to_string(workBottom) + " is empty");
        }
        // The work area goes along even when it is switched off and therefore unchecked; the flag
        // in the options says whether it counts.
        const rastrel::ScreenGeometry screen{static_cast<std::uint32_t>(screenWidth),
                                             static_cast<std::uint32_t>(screenHeight), workArea};
        const rastrel::WallpaperOptions options{largeViewType, smallViewType, filter, backColor,
                                                useWorkArea != 0};
        // The geometry is passed by address and lives on this stack frame, so the pointer is good
        // only until the call returns.
        return rastrel::ConvertToWallpaperFile(fileName, outFileName, options, &screen) ? kTrue32
                                                                                        : kFalse32;
    });
}

}  // extern "C"
