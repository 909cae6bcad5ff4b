/*
 * Loads one thumbnail through an image library opened at run time. LoadThumbnail opens the
 * library, looks up four exports, has a bitmap made, checks its size, copies the pixels into the
 * result's own buffer and frees the bitmap before the library is closed. Nothing returned points
 * into library memory, so the result stays valid after the unload.
 */
#include "engine/core/thumbnail_loader.h"

#include <dlfcn.h>

namespace kestrine::engine {
namespace {

// Never defined here: the bitmap belongs to the library and is handled only by pointer.
struct RastrelBitmap;
using Handle = RastrelBitmap*;
using LoadThumbnailExFn = uint8_t (*)(const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, Handle*);
using GetBitmapInfoFn = uint8_t (*)(Handle, int32_t*, int32_t*, int32_t*);
using CopyBitmapPixelsFn = uint8_t (*)(Handle, void*, int32_t);
using FreeBitmapFn = void (*)(Handle);

// Owns the dlopen handle. Copying is disabled because two owners would each call dlclose for the
// same open.
class Library {
  public:
    explicit Library(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    // Null when the export is missing. The cast checks nothing, so Fn must match the export's real
    // signature.
    template <typename Fn>
    Fn find(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

  private:
    void* handle_;
};

// The largest picture this accepts, far above any box it is asked for.
constexpr int32_t kMaxSide = 8192;

}  // namespace

std::optional<Thumbnail> LoadThumbnail(const std::string& libraryPath,
                                       const ThumbnailRequest& request) {
    // Declared before anything obtained from it, so the library stays loaded until the function
    // returns, after the bitmap's release.
    Library library(libraryPath);
    if (!library) return std::nullopt;
    auto load = library.find<LoadThumbnailExFn>("LoadThumbnailEx");
    auto info = library.find<GetBitmapInfoFn>("GetBitmapInfo");
    auto copy = library.find<CopyBitmapPixelsFn>("CopyBitmapPixels");
    auto release = library.find<FreeBitmapFn>("FreeBitmap");
    if (!load || !info || !copy || !release) return std::nullopt;

    Handle bitmap = nullptr;
    const uint8_t ok =
        load(request.image.c_str(), request.width, request.height, request.largeViewType,
             request.smallViewType, request.filter, request.backColor, &bitmap);
    if (!ok || !bitmap) return std::nullopt;

    std::optional<Thumbnail> result;
    Thumbnail t;
    int32_t bits = 0;
    // The size is checked before it is used for the buffer. At the limit, 8192 * 8192 * 4 is
    // 268435456 bytes and a row is 32768 bytes, which fits the int32_t stride.
    if (info(bitmap, &t.width, &t.height, &bits) && t.width > 0 && t.height > 0 &&
        t.width <= kMaxSide && t.height <= kMaxSide) {
        t.bgra.resize(size_t(t.width) * size_t(t.height) * 4);
        if (copy(bitmap, t.bgra.data(), t.width * 4)) result = std::move(t);
    }
    // Reached with or without a usable picture, so a rejected size or a failed copy still frees
    // the bitmap.
    release(bitmap);
    return result;
}

}  // namespace kestrine::engine
