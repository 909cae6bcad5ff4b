#include "engine/core/image_library.h"

#include <dlfcn.h>

namespace kestrine::engine {
namespace {

using ConvertToWallpaperExFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t,
                                           int32_t, int32_t);
using ConvertForScreenFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t);
using LastErrorFn = const char* (*)();

void lastError(void* library, std::string& detail) {
    if (auto message = reinterpret_cast<LastErrorFn>(dlsym(library, "GetLastErrorMessage")))
        if (const char* text = message()) detail = text;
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
    if (result == 0) lastError(library, detail);
    dlclose(library);
    return result != 0 ? ConvertOutcome::Written : ConvertOutcome::Failed;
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
            lastError(library, detail);
            outcome = ConvertOutcome::Failed;
            break;
        }
    }
    dlclose(library);
    return outcome;
}

}  // namespace kestrine::engine
