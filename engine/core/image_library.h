// The image library, loaded from the program folder for one conversion and
// released right after it, so the resident engine stays small.
#pragma once

#include <cstdint>
#include <string>

namespace kestrine::engine {

inline constexpr char kImageLibraryFile[] = "librastrel.so";

enum class ConvertOutcome { Written, LibraryMissing, ExportMissing, Failed };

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

}  // namespace kestrine::engine
