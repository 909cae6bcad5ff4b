// The image library, loaded from the program folder for one conversion and
// released right after it, so the resident engine stays small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrine::engine {

inline constexpr char kImageLibraryFile[] = "librastrel.so";

// NoScreen: the library found no screen to size the bitmap for (no display).
enum class ConvertOutcome { Written, LibraryMissing, ExportMissing, Failed, NoScreen };

struct ConvertRequest {
    std::string image;
    std::string bitmap;  // the file to write
    int32_t largeViewType = 6;
    int32_t smallViewType = 6;
    int32_t filter = 5;
    int32_t backColor = 0;
    bool useWorkArea = true;
};

// Loads `libraryPath`, calls ConvertToWallpaperEx once and releases the
// library exactly once, whatever the outcome. `detail` gets the library's
// or the loader's error text.
ConvertOutcome convertWithLibrary(const std::string& libraryPath, const ConvertRequest& request,
                                  std::string& detail);

// One canvas of a given geometry; the work area in the canvas's own pixels.
struct ScreenJob {
    int32_t width = 0;
    int32_t height = 0;
    int32_t workLeft = 0;
    int32_t workTop = 0;
    int32_t workRight = 0;
    int32_t workBottom = 0;
    std::string bitmap;  // the file to write
    bool operator==(const ScreenJob&) const = default;
};

// As convertWithLibrary, with ConvertToWallpaperForScreen called once a job
// (request.bitmap unused); the first failure ends it. With `images` (one a
// job), each job converts its own picture, all at the same time, and
// `failedImage` names the first one that failed.
ConvertOutcome convertForScreens(const std::string& libraryPath, const ConvertRequest& request,
                                 const std::vector<ScreenJob>& jobs, std::string& detail,
                                 const std::vector<std::string>& images = {},
                                 std::string* failedImage = nullptr);

}  // namespace kestrine::engine
