#include "settings/services/file_rows.h"

#include <set>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "common/text1251.h"
#include "common/unique_fd.h"
#include "settings/services/format_exts.h"

namespace kestrine::settings {

std::vector<TFileInfo> RowsOfFullNames(const std::vector<std::string>& fullNames) {
    std::vector<TFileInfo> rows;
    rows.reserve(fullNames.size());
    for (const auto& name : fullNames) rows.push_back(TFileInfo::FromFullName(name));
    return rows;
}

std::vector<std::string> FullNames(const std::vector<TFileInfo>& rows) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const auto& row : rows) names.push_back(row.FullName());
    return names;
}

namespace {

int DecimalDigits(std::size_t n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

std::string FileRowText(const std::vector<TFileInfo>& rows, std::size_t index, int column,
                        NumberSeparators separators) {
    const TFileInfo& row = rows.at(index);
    switch (column) {
        case kColumnNumber:
            return ZeroPad(index + 1, DecimalDigits(rows.size() + 1));
        case kColumnName:
            return row.FileName;
        case kColumnPath:
            // The root folder keeps its one separator; every other folder loses its last.
            if (row.Path.size() <= 1) return row.Path;
            return row.Path.substr(0, row.Path.size() - 1);
        case kColumnSize:
            return FileSizeText(true, row.Size, separators);
        default:
            return {};
    }
}

bool DiskProbe::Exists(const std::string& fullName) {
    struct stat info {};
    return !fullName.empty() && ::stat(fullName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::int64_t DiskProbe::SizeOf(const std::string& fullName) {
    // Non-blocking, so a FIFO among the files cannot stall the window.
    UniqueFd fd(::open(fullName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) return -1;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return -1;
    return info.st_size;
}

namespace {

// The part both lists share: existence, and the size of a file that is there. False
// (the row marked missing) when it is not.
bool ExamineFile(TFileInfo& row, FileProbe& probe, const std::string& fullName) {
    row.Examined = true;
    row.Exists = probe.Exists(fullName);
    if (!row.Exists) {
        row.ImageIndex = kMissingFileImage;
        row.Size = -1;
        return false;
    }
    // The whole size, also from 2 GiB on, where the old 32-bit field wrapped.
    if (row.Size == -1) row.Size = probe.SizeOf(fullName);
    return true;
}

}  // namespace

void ExamineWallpaper(TFileInfo& row, TFormatExts& formatExts, FileProbe& probe) {
    if (row.Examined) return;
    const std::string fullName = row.FullName();
    if (!ExamineFile(row, probe, fullName)) return;
    TFormatExt* entry = formatExts.Find(ExtensionOf(row.FileName));
    if (entry == nullptr) {
        row.ImageIndex = kUnknownTypeImage;
        return;
    }
    if (entry->iconIndex == -1) entry->iconIndex = probe.SystemIconIndex(fullName);
    row.ImageIndex = entry->iconIndex;
}

void ExamineApplication(TFileInfo& row, FileProbe& probe) {
    if (row.Examined) return;
    const std::string fullName = row.FullName();
    if (ExamineFile(row, probe, fullName)) row.ImageIndex = probe.SystemIconIndex(fullName);
}

RowIcon ShownIcon(const TFileInfo& row) {
    if (row.ImageIndex >= 0) return {true, row.ImageIndex};
    return {false, -1 - row.ImageIndex};
}

int CompareFileRows(const TFileInfo& a, const TFileInfo& b, int column) {
    switch (column) {
        case kColumnName: {
            const int byName = CompareText1251(a.FileName, b.FileName);
            return byName != 0 ? byName : CompareText1251(a.Path, b.Path);
        }
        case kColumnPath: {
            const int byPath = CompareText1251(a.Path, b.Path);
            return byPath != 0 ? byPath : CompareText1251(a.FileName, b.FileName);
        }
        case kColumnSize: {
            // Compared, not subtracted: a difference of two sizes can overflow.
            const std::int64_t sa = a.Size;
            const std::int64_t sb = b.Size;
            if (sa != sb) return sa < sb ? -1 : 1;
            return CompareText1251(a.FullName(), b.FullName());
        }
        default:
            return 0;
    }
}

bool ClickSortHeader(SortState& state, int column) {
    if (!IsSortableColumn(column)) return false;
    if (state.column == column) {
        state.ascending = !state.ascending;
    } else {
        state.column = column;
        state.ascending = true;
    }
    return true;
}

std::vector<std::size_t> SortedOrder(const std::vector<TFileInfo>& rows, const SortState& state) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (!IsSortableColumn(state.column)) return order;
    const int column = state.column;
    const bool ascending = state.ascending;
    if (column == kColumnSize) {
        // Full names for the ties are built once per row, not once per comparison.
        const std::vector<std::string> names = FullNames(rows);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const std::int64_t sx = rows[x].Size;
            const std::int64_t sy = rows[y].Size;
            const int c = sx == sy ? CompareText1251(names[x], names[y]) : (sx < sy ? -1 : 1);
            return ascending ? c < 0 : c > 0;
        });
        return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const int c = CompareFileRows(rows[x], rows[y], column);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

void SortFileRows(std::vector<TFileInfo>& rows, const SortState& state) {
    const std::vector<std::size_t> order = SortedOrder(rows, state);
    std::vector<TFileInfo> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

std::size_t MoveRowUp(std::vector<TFileInfo>& rows, std::size_t selected) {
    if (selected == 0 || selected >= rows.size()) return selected;
    std::swap(rows[selected - 1], rows[selected]);
    return selected - 1;
}

std::size_t MoveRowDown(std::vector<TFileInfo>& rows, std::size_t selected) {
    if (selected + 1 >= rows.size()) return selected;
    std::swap(rows[selected], rows[selected + 1]);
    return selected + 1;
}

std::optional<std::size_t> DeleteRow(std::vector<TFileInfo>& rows, std::size_t selected) {
    if (selected >= rows.size()) return std::nullopt;
    const bool last = selected + 1 == rows.size();
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(selected));
    if (rows.empty()) return std::nullopt;
    // The row after the deleted one takes its place; after the last, the one before it.
    return last ? selected - 1 : selected;
}

std::size_t DeleteMissingRows(std::vector<TFileInfo>& rows, FileProbe& probe) {
    const std::size_t before = rows.size();
    std::erase_if(rows, [&](const TFileInfo& row) { return !probe.Exists(row.FullName()); });
    return before - rows.size();
}

namespace {

// Windows-1251 bytes that are not part of valid UTF-8 fold apart from code points.
constexpr char32_t kRawByte = 0x110000;

char32_t UpperCodePoint(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c % 2 == 0) ? c - 1 : c;
        }
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if (c == 0x138 || c == 0x149) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x4CF) return 0x4C0;
    return c;
}

// The next code point of `text` at `i`, or the raw byte when no valid UTF-8 starts there.
char32_t NextFolded(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return UpperCodePoint(b0);
    }
    int length = 0;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    }
    bool valid = length != 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t minimum = length == 3 ? 0x800 : (length == 4 ? 0x10000 : 0x80);
    if (valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        i += static_cast<std::size_t>(length);
        return UpperCodePoint(cp);
    }
    ++i;
    return kRawByte + UpperCase1251(b0);
}

std::u32string FoldedName(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out += NextFolded(text, i);
    return out;
}

}  // namespace

int CompareNamesNoCase(std::string_view a, std::string_view b) {
    const std::u32string fa = FoldedName(a);
    const std::u32string fb = FoldedName(b);
    return fa < fb ? -1 : (fa == fb ? 0 : 1);
}

void DeleteDuplicateRows(std::vector<TFileInfo>& rows,
                         const std::function<bool(const std::string&)>& foldsCase) {
    struct Keyed {
        std::u32string order;
        std::string name;
    };
    std::vector<Keyed> names;
    names.reserve(rows.size());
    std::set<std::u32string> seen;
    // The first row of each file in list order stays; the sort comes after.
    for (const auto& row : rows) {
        std::string name = row.FullName();
        std::error_code error;
        std::string absolute = std::filesystem::absolute(name, error).string();
        if (error) absolute = name;
        std::u32string identity;
        if (foldsCase && foldsCase(absolute)) {
            identity = U"f" + FoldedName(absolute);
        } else {
            identity = U"b";
            for (unsigned char byte : absolute) identity += static_cast<char32_t>(byte);
        }
        if (!seen.insert(std::move(identity)).second) continue;
        names.push_back({FoldedName(name), std::move(name)});
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const Keyed& x, const Keyed& y) { return x.order < y.order; });
    rows.clear();
    rows.reserve(names.size());
    for (const auto& n : names) rows.push_back(TFileInfo::FromFullName(n.name));
}

}  // namespace kestrine::settings
