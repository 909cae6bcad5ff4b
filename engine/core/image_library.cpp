#include "engine/core/image_library.h"

#include <dlfcn.h>

#include <string_view>

namespace kestrine::engine {
namespace {

using ConvertToWallpaperExFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t,
                                           int32_t, int32_t);
using ConvertForScreenFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t);
using LastErrorFn = const char* (*)();

// The failure's outcome, its message in `detail`.
ConvertOutcome lastError(void* library, std::string& detail) {
    if (auto message = reinterpret_cast<LastErrorFn>(dlsym(library, "GetLastErrorMessage")))
        if (const char* text = message()) detail = text;
    auto errorClass = reinterpret_cast<LastErrorFn>(dlsym(library, "GetLastErrorClass"));
    const char* name = errorClass ? errorClass() : nullptr;
    return name && std::string_view(name) == "EDisplayError" ? ConvertOutcome::NoScreen
                                                             : ConvertOutcome::Failed;
}

}  // namespace

ConvertOutcome convertWithLibrary(const std::string& libraryPath, const ConvertRequest& request,
                                  std::string& detail) {
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = dlerror();
        detail = e ? e : "";
        return ConvertOutcome::LibraryMissing;
    }
    auto convert = reinterpret_cast<ConvertToWallpaperExFn>(dlsym(library, "ConvertToWallpaperEx"));
    if (!convert) {
        dlclose(library);
        return ConvertOutcome::ExportMissing;
    }
    int32_t result = convert(request.image.c_str(), request.bitmap.c_str(), request.largeViewType,
                             request.smallViewType, request.filter, request.backColor,
                             request.useWorkArea ? -1 : 0);
    const ConvertOutcome outcome =
        result != 0 ? ConvertOutcome::Written : lastError(library, detail);
    dlclose(library);
    return outcome;
}

ConvertOutcome convertForScreens(const std::string& libraryPath, const ConvertRequest& request,
                                 const std::vector<ScreenJob>& jobs, std::string& detail) {
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = dlerror();
        detail = e ? e : "";
        return ConvertOutcome::LibraryMissing;
    }
    auto convert =
        reinterpret_cast<ConvertForScreenFn>(dlsym(library, "ConvertToWallpaperForScreen"));
    if (!convert) {
        dlclose(library);
        return ConvertOutcome::ExportMissing;
    }
    ConvertOutcome outcome = ConvertOutcome::Written;
    for (const ScreenJob& job : jobs) {
        if (convert(request.image.c_str(), job.bitmap.c_str(), request.largeViewType,
                    request.smallViewType, request.filter, request.backColor,
                    request.useWorkArea ? -1 : 0, job.width, job.height, job.workLeft, job.workTop,
                    job.workRight, job.workBottom) == 0) {
            outcome = lastError(library, detail);
            break;
        }
    }
    dlclose(library);
    return outcome;
}

}  // namespace kestrine::engine
