// The image library's format table as the list pages use it: the image types of the
// folder search and the filter text of the add-files dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/services/format_exts.h"

namespace kestrine::settings {

// The two format exports, so tests can hand in a table of their own.
struct FormatSource {
    std::int32_t (*count)();
    bool (*info)(std::int32_t index, char* extension, char* description);
};
// The image library itself.
FormatSource LibraryFormatSource();

struct ImageFormat {
    std::string extension;  // with its leading dot, as the library reports it
    std::string description;
};
// One row per format the library describes, in its index order, read with the 16- and
// 128-byte buffers; formats it fails to describe are left out.
std::vector<ImageFormat> ImageFormats(const FormatSource& source);

// "*.a;*.b;..." over the sorted extensions.
std::string AllFormatsPattern(const TFormatExts& exts);
// The add-files filter: the translated "WallpapersFilter" pattern filled with the
// all-formats pattern, then "|EXT - description|*.ext" per format.
std::string WallpapersFilterText(std::string_view filterPattern, const TFormatExts& exts,
                                 const std::vector<ImageFormat>& formats);
}  // namespace kestrine::settings
