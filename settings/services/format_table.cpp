/*
 * Reads a format table through two function pointers and joins its rows into the text of a file
 * dialog filter. The all-formats entry comes from the separate extension table, not from those
 * rows.
 */
#include "settings/services/format_table.h"

#include <algorithm>
#include <array>

#include "common/engine_text.h"
#include "common/text1251.h"
#include "rastrel.h"

namespace kestrine::settings {
namespace {

std::int32_t LibraryCount() {
    return GetFormatCount();
}

bool LibraryInfo(std::int32_t index, char* extension, char* description) {
    return GetFormatInfo(index, extension, description) != 0;
}

// The buffers' text up to the first NUL; the last byte is always one.
std::string BufferText(const char* buffer, std::size_t size) {
    // The search stops one byte short of the end, so a 16-byte buffer without a NUL gives 15
    // characters.
    return std::string(buffer, std::find(buffer, buffer + size - 1, '\0'));
}

}  // namespace

FormatSource LibraryFormatSource() {
    return {&LibraryCount, &LibraryInfo};
}

std::vector<ImageFormat> ImageFormats(const FormatSource& source) {
    std::vector<ImageFormat> formats;
    const std::int32_t count = source.count();
    for (std::int32_t i = 0; i < count; ++i) {
        // Zeroed afresh for each format, so no text of the one before can remain.
        std::array<char, 16> extension{};
        std::array<char, 128> description{};
        // After a skipped format, positions in the result no longer match the library's indexes.
        if (!source.info(i, extension.data(), description.data())) continue;
        formats.push_back({BufferText(extension.data(), extension.size()),
                           BufferText(description.data(), description.size())});
    }
    return formats;
}

std::string AllFormatsPattern(const TFormatExts& exts) {
    std::string pattern;
    for (const auto& entry : exts.Entries()) {
        // An empty table gives an empty pattern.
        pattern += pattern.empty() ? "*" : ";*";
        pattern += entry.extension;
    }
    return pattern;
}

std::string WallpapersFilterText(std::string_view filterPattern, const TFormatExts& exts,
                                 const std::vector<ImageFormat>& formats) {
    const std::string all[] = {AllFormatsPattern(exts)};
    std::string filter = FillTemplate(filterPattern, all);
    for (const auto& format : formats) {
        filter += '|';
        // Cuts the leading dot; the min keeps substr from throwing on an empty extension. ".png"
        // described as "Images" adds "|PNG - Images|*.png".
        filter += UpperCase1251(std::string_view(format.extension)
                                    .substr(std::min<std::size_t>(1, format.extension.size())));
        filter += " - ";
        filter += format.description;
        filter += "|*";
        filter += format.extension;
    }
    return filter;
}

}  // namespace kestrine::settings
