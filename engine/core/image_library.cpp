#include "engine/core/image_library.h"

#include <dlfcn.h>

#include <string_view>
#include <system_error>
#include <thread>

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
                                 const std::vector<ScreenJob>& jobs, std::string& detail,
                                 const std::vector<std::string>& images, std::string* failedImage) {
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
    struct Result {
        ConvertOutcome outcome = ConvertOutcome::Written;
        std::string detail;
    };
    // The library keeps each thread's last error apart, so it is read on the
    // thread that failed.
    const bool ownPictures = jobs.size() > 1 && images.size() == jobs.size();
    const auto imageOf = [&](std::size_t i) -> const std::string& {
        return ownPictures ? images[i] : request.image;
    };
    const auto run = [&](std::size_t i, Result& result) {
        const ScreenJob& job = jobs[i];
        const std::string& image = imageOf(i);
        if (convert(image.c_str(), job.bitmap.c_str(), request.largeViewType, request.smallViewType,
                    request.filter, request.backColor, request.useWorkArea ? -1 : 0, job.width,
                    job.height, job.workLeft, job.workTop, job.workRight, job.workBottom) == 0) {
            result.outcome = lastError(library, result.detail);
        }
    };
    std::vector<Result> results(jobs.size());
    if (ownPictures) {
        // Each picture decodes on its own thread: a change costs its slowest picture.
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < jobs.size(); ++i) {
            try {
                threads.emplace_back([&, i] { run(i, results[i]); });
            } catch (const std::system_error&) {
                run(i, results[i]);  // no thread to be had: in turn, then
            }
        }
        run(0, results[0]);
        for (std::thread& t : threads) t.join();
    } else {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            run(i, results[i]);
            if (results[i].outcome != ConvertOutcome::Written) break;
        }
    }
    ConvertOutcome outcome = ConvertOutcome::Written;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (results[i].outcome == ConvertOutcome::Written) continue;
        outcome = results[i].outcome;
        detail = results[i].detail;
        if (failedImage) *failedImage = imageOf(i);
        break;
    }
    dlclose(library);
    return outcome;
}

}  // namespace kestrine::engine
