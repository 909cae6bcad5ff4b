// ConvertToWallpaper, ConvertToWallpaperEx and the thumbnail exports.
#include "api/boundary.h"
#include "convert/convert.h"
#include "rastrel.h"
#include "thumb/thumbnail.h"

using rastrel::Bitmap;
using rastrel::api::ArgumentError;
using rastrel::api::Guard;
using rastrel::api::kFalse32;
using rastrel::api::kFalse8;
using rastrel::api::kTrue32;
using rastrel::api::kTrue8;

namespace {

// Any nonzero useWorkArea counts as true, so callers may pass 1 as well as -1.
rastrel::WallpaperOptions Options(int32_t largeViewType, int32_t smallViewType, int32_t filter,
                                  int32_t backColor, int32_t useWorkArea) {
    return {largeViewType, smallViewType, filter, backColor, useWorkArea != 0};
}

// The picture behind a handle, taking the handle over (it is released here).
Bitmap TakePicture(BitmapHandle handle) {
    // The picture lives inside the handle's object, so it has to be moved out before the delete.
    // The handle must not be null; both callers test it first.
    Bitmap picture = std::move(handle->picture);
    rastrel::api::DeleteHandle(handle);
    return picture;
}

// An empty image is handed out as the null handle.
BitmapHandle HandOut(Bitmap&& picture) {
    return picture.empty() ? nullptr : rastrel::api::NewHandle(std::move(picture));
}

}  // namespace

extern "C" {

// False has two meanings, told apart by the last error: with a recorded class and message
// something threw, with empty texts the conversion returned no canvas. True can still come with a
// null handle, when the canvas is empty.
RastrelBool32 ConvertToWallpaper(const char* fileName, int32_t largeViewType, int32_t smallViewType,
                                 int32_t filter, int32_t backColor, int32_t useWorkArea,
                                 BitmapHandle* bitmap) {
    return Guard(kFalse32, [&] {
        if (fileName == nullptr) throw ArgumentError("No file name given");
        if (bitmap == nullptr) throw ArgumentError("No place for the bitmap given");
        // The result stays in a local until its handle exists, so the caller's variable keeps its
        // old value on every failing path.
        std::optional<Bitmap> canvas = rastrel::ConvertToWallpaper(
            fileName, Options(largeViewType, smallViewType, filter, backColor, useWorkArea));
        if (!canvas) return kFalse32;
        *bitmap = HandOut(std::move(*canvas));
        return kTrue32;
    });
}

RastrelBool32 ConvertToWallpaperEx(const char* fileName, const char* outFileName,
                                   int32_t largeViewType, int32_t smallViewType, int32_t filter,
                                   int32_t backColor, int32_t useWorkArea) {
    return Guard(kFalse32, [&] {
        if (fileName == nullptr) throw ArgumentError("No file name given");
        if (outFileName == nullptr) throw ArgumentError("No output file name given");
        const bool done = rastrel::ConvertToWallpaperFile(
            fileName, outFileName,
            Options(largeViewType, smallViewType, filter, backColor, useWorkArea));
        // A plain false from the conversion records nothing, so the last error stays empty as
        // Guard left it on entry.
        return done ? kTrue32 : kFalse32;
    });
}

// The handle goes in and out through the same pointer. The old one is deleted before stretching
// starts and the variable is set to null at once; if the stretching throws, the caller then holds
// null and not a pointer to freed memory. A null handle on entry is still stretched, as an empty
// picture.
RastrelBool8 GetThumbnail(BitmapHandle* bitmap, int32_t width, int32_t height, int32_t filter) {
    return Guard(kFalse8, [&] {
        if (bitmap == nullptr) throw ArgumentError("No bitmap given");
        // Ours from here on, whatever happens; a null handle is an empty picture.
        const Bitmap picture = *bitmap ? TakePicture(*bitmap) : Bitmap();
        *bitmap = nullptr;
        *bitmap = HandOut(rastrel::StretchThumbnail(picture, width, height, filter));
        return kTrue8;
    });
}

// Works on the handle in place as GetThumbnail does, but turns null and empty pictures away with
// false and no recorded error.
RastrelBool8 GetThumbnailEx(BitmapHandle* bitmap, int32_t width, int32_t height,
                            int32_t largeViewType, int32_t smallViewType, int32_t filter,
                            int32_t backColor) {
    return Guard(kFalse8, [&] {
        if (bitmap == nullptr) throw ArgumentError("No bitmap given");
        if (*bitmap == nullptr) return kFalse8;
        Bitmap picture = TakePicture(*bitmap);
        *bitmap = nullptr;
        // By now the old handle is released and the variable is null, so this false leaves the
        // caller nothing to free.
        if (picture.empty()) return kFalse8;
        *bitmap = HandOut(rastrel::PlaceThumbnail(std::move(picture), width, height, largeViewType,
                                                  smallViewType, filter, backColor));
        return kTrue8;
    });
}

// The handle variable is output only: its value on entry is overwritten without being released.
RastrelBool8 LoadThumbnailEx(const char* fileName, int32_t width, int32_t height,
                             int32_t largeViewType, int32_t smallViewType, int32_t filter,
                             int32_t backColor, BitmapHandle* bitmap) {
    return Guard(kFalse8, [&] {
        // Tested before the file name, because the variable is set to null next; a missing file
        // name then also leaves null behind.
        if (bitmap == nullptr) throw ArgumentError("No place for the bitmap given");
        *bitmap = nullptr;
        if (fileName == nullptr) throw ArgumentError("No file name given");
        std::optional<Bitmap> thumbnail = rastrel::LoadThumbnail(
            fileName, width, height, largeViewType, smallViewType, filter, backColor);
        // No reader, or a reader's empty picture (which reaches the placement as
        // the null handle).
        if (!thumbnail || thumbnail->empty()) return kFalse8;
        *bitmap = HandOut(std::move(*thumbnail));
        return kTrue8;
    });
}

}  // extern "C"
