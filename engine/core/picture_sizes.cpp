/*
 * Answers a picture's shape from a cache keyed by path, and on a miss asks GetImageFileSize in a
 * library loaded at that moment. release() closes the library but keeps the cache, so known files
 * need no reload.
 */
#include "engine/core/picture_sizes.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace kestrine::engine {
namespace {

using GetImageFileSizeFn = uint8_t (*)(const char*, int32_t*, int32_t*);

// A list of many thousand pictures keeps the cache from growing without end.
constexpr std::size_t kMostKnown = 8192;

}  // namespace

std::optional<Shape> PictureSizes::shape(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const int64_t modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    auto at = known_.find(path);
    if (at != known_.end() && at->second.bytes == info.st_size && at->second.modified == modified) {
        return at->second.shape;
    }
    // Remembers the attempt, not its success, so a library that fails to load is not tried again
    // for each picture until release().
    if (!triedLibrary_) {
        triedLibrary_ = true;
        library_ = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    auto size = library_ ? reinterpret_cast<GetImageFileSizeFn>(dlsym(library_, "GetImageFileSize"))
                         : nullptr;
    // Without the library nothing is learnt, so nothing is kept.
    if (!size) return std::nullopt;
    int32_t width = 0, height = 0;
    std::optional<Shape> found;
    if (size(path.c_str(), &width, &height) != 0 && width > 0 && height > 0) {
        found = ShapeOf(width, height);
    }
    // Drops everything at once; the shapes are simply asked for again when next needed.
    if (known_.size() >= kMostKnown) known_.clear();
    // A picture the library could not measure is kept as unknown, and asked about again once its
    // size or time changes.
    known_[path] = {int64_t(info.st_size), modified, found};
    return found;
}

void PictureSizes::release() {
    if (library_) dlclose(library_);
    library_ = nullptr;
    triedLibrary_ = false;
}

}  // namespace kestrine::engine
