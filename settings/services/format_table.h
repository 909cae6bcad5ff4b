// The image library's format table as the settings program uses it: the sorted
// extension list with its icon cache, the image types of the folder search and the
// filter text of the add-files dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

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

// The extensions the library reads, sorted without regard to letter case, each with
// the icon looked up for the first file of that extension (-1 until then).
class FormatExts {
  public:
    struct Entry {
        std::string extension;
        int iconIndex = -1;
    };

    FormatExts() = default;
    // Every format's extension, read with a 260-byte buffer and no description.
    static FormatExts FromSource(const FormatSource& source);
    void Add(std::string_view extension);

    // The entry of an extension (dot included), letter case ignored; null when none.
    Entry* Find(std::string_view extension);
    const std::vector<Entry>& Entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// The extension of a file name: from its last dot on, dot included; empty without a dot.
std::string_view FileExtension(std::string_view fileName);

// "*.a;*.b;..." over the sorted extensions.
std::string AllFormatsPattern(const FormatExts& exts);
// The add-files filter: the translated "WallpapersFilter" pattern filled with the
// all-formats pattern, then "|EXT - description|*.ext" per format.
std::string WallpapersFilterText(std::string_view filterPattern, const FormatExts& exts,
                                 const std::vector<ImageFormat>& formats);
// A "title|pattern|title|pattern" filter as the file dialog's name filters,
// "title (*.a *.b)" each, in order.
std::vector<std::string> DialogNameFilters(std::string_view filterText);

}  // namespace kestrine
