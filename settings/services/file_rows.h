// Operations on the rows of the wallpaper and application lists: their texts, the
// examination when a row is first shown, sorting, moves and the clean-ups. The rows
// are `TFileInfo` records held in list order; the views only adapt them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/format.h"
#include "settings/services/file_info.h"

namespace kestrine::settings {

class TFormatExts;

inline constexpr int kColumnNumber = 0;
inline constexpr int kColumnName = 1;
inline constexpr int kColumnPath = 2;
inline constexpr int kColumnSize = 3;

// Rows for full file names, in their order, unexamined.
std::vector<TFileInfo> RowsOfFullNames(const std::vector<std::string>& fullNames);
std::vector<std::string> FullNames(const std::vector<TFileInfo>& rows);

// The text of one cell of the four-column file lists; `index` counts from 0.
std::string FileRowText(const std::vector<TFileInfo>& rows, std::size_t index, int column,
                        NumberSeparators separators = {});

// What examination asks of the file system; the icon comes from the desktop.
class FileProbe {
  public:
    virtual ~FileProbe() = default;
    // A file (anything but a folder) of that name is there.
    virtual bool Exists(const std::string& fullName) = 0;
    // The size in bytes, -1 when the file cannot be opened for reading.
    virtual std::int64_t SizeOf(const std::string& fullName) = 0;
    // Index of the file's icon in the shared icon list, -1 when the desktop has none.
    virtual int SystemIconIndex(const std::string& fullName) = 0;
};

// Exists and SizeOf from the file system; no icons.
class DiskProbe : public FileProbe {
  public:
    bool Exists(const std::string& fullName) override;
    std::int64_t SizeOf(const std::string& fullName) override;
    int SystemIconIndex(const std::string&) override { return -1; }
};

// Image indexes below 0 once a row is examined.
inline constexpr std::int32_t kUnknownTypeImage = -1;
inline constexpr std::int32_t kMissingFileImage = -2;

// The wallpaper list's examination: existence, size, and the icon of the first file of
// the row's extension. Does nothing for a row already examined.
void ExamineWallpaper(TFileInfo& row, TFormatExts& formatExts, FileProbe& probe);
// The application list's: every program its own icon.
void ExamineApplication(TFileInfo& row, FileProbe& probe);

struct RowIcon {
    bool system = false;  // index into the desktop's icon list, else into the window's own
    int index = 0;        // own list: 0 unrecognised type, 1 missing file
};
RowIcon ShownIcon(const TFileInfo& row);

// Ordering of two rows for a column: <0, 0 or >0.
int CompareFileRows(const TFileInfo& a, const TFileInfo& b, int column);

struct SortState {
    int column = -1;  // none until the first click
    bool ascending = true;
};
inline bool IsSortableColumn(int column) {
    return column >= kColumnName && column <= kColumnSize;
}
// A left click on a header: the same column flips the direction, another one becomes
// the sort column, ascending. False when the column does not sort.
bool ClickSortHeader(SortState& state, int column);
// The old position of every row in sorted order; ties keep their order.
std::vector<std::size_t> SortedOrder(const std::vector<TFileInfo>& rows, const SortState& state);
// Moves the rows themselves, so the saved order is the sorted one.
void SortFileRows(std::vector<TFileInfo>& rows, const SortState& state);

// Each returns the row to select afterwards.
std::size_t MoveRowUp(std::vector<TFileInfo>& rows, std::size_t selected);
std::size_t MoveRowDown(std::vector<TFileInfo>& rows, std::size_t selected);
// None when the list became empty.
std::optional<std::size_t> DeleteRow(std::vector<TFileInfo>& rows, std::size_t selected);

// Drops the rows whose file is not there now, examined or not; returns how many went.
std::size_t DeleteMissingRows(std::vector<TFileInfo>& rows, FileProbe& probe);
// One unexamined row per file, in ascending order of the names (letter case ignored).
// Names are made absolute and compared byte for byte, except on a file system that
// folds case (`foldsCase` of the absolute name), where names differing only in case are
// one file; of such names the first in list order stays.
void DeleteDuplicateRows(std::vector<TFileInfo>& rows,
                         const std::function<bool(const std::string&)>& foldsCase);

// Ordering of file names without regard to letter case: UTF-8 letters of the common
// alphabets fold to their capitals, other bytes as Windows-1251 folds them.
int CompareNamesNoCase(std::string_view a, std::string_view b);

}  // namespace kestrine::settings
