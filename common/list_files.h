// The wallpaper list files, "Count" and "Index": naming, the engine's reading and
// stepping, and the settings program's writing of the plain and shuffled lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_settings.h"
#include "common/setting_access.h"

namespace kestrine {

enum class ChangeDirection : int { Scheduled = 0, Previous = 1, Next = 2 };

// The ChangeType value that makes the shuffled file the active one.
inline constexpr std::int32_t kChangeTypeRandom = 2;

// Language-file keys of the engine's list messages.
inline constexpr std::string_view kChangeWallErrorKey = "ChangeWallError";
inline constexpr std::string_view kEmptyFileListKey = "EmptyFileList";
inline constexpr std::string_view kUnableToLoadFileListKey = "UnableToLoadFileList";
inline constexpr std::string_view kFileNotExistsKey = "FileNotExists";

// Receives the engine's list messages; the engine shows them as error balloons.
class ListNotifier {
  public:
    virtual ~ListNotifier() = default;
    // `argument` set: the text is the template of `textKey` filled with it.
    virtual void ListError(std::string_view titleKey, std::string_view textKey,
                           const std::optional<std::string>& argument) = 0;
};

// The login name of the effective user; empty when unknown.
std::string LogonName();

// `folder` + logon name + ".lst" (or ".Random.lst" for the shuffled list).
std::filesystem::path ListFilePath(const std::filesystem::path& folder, std::string_view logonName,
                                   bool shuffled);

// The engine's line rule: CR or CR LF ends a line, a lone LF is part of the entry,
// and a final line end adds no entry.
std::vector<std::string> SplitListLines(std::string_view content);
// The settings program's line rule: CR, LF or CR LF end a line.
std::vector<std::string> SplitEditorLines(std::string_view content);

struct ListFileContent {
    enum class State { Read, Unavailable, Failed };
    State state = State::Unavailable;  // Unavailable: absent, not a file, or unopenable
    int error = 0;                     // why it was unavailable (an errno value)
    std::string bytes;
};
ListFileContent ReadListFile(const std::filesystem::path& file);
// The settings program's load of the plain list: its lines by the settings program's
// rule; none when nothing is at that name. Throws std::system_error when something
// is there but cannot be read as a list (no permission, a folder, a pipe, a link to
// a drive that is not mounted, too big), so that the save does not replace it.
std::vector<std::string> ReadEditorList(const std::filesystem::path& file);

// The position after `index` for one change; pure arithmetic of the change order.
std::int32_t NextListPosition(std::int32_t index, std::int32_t count, std::int32_t changeType,
                              ChangeDirection direction);
// `index` moved by one and wrapped into 0..count-1 as a step wraps it, for the
// neighbours the information window shows.
std::int32_t WrapListPosition(std::int64_t position, std::int32_t count);

struct ListStep {
    bool ok = false;
    std::int32_t index = 0;
    // Another program held the store and it gave no values to step on: nothing was
    // stored or said, the list is not known to be empty.
    bool storeBusy = false;
};
// Reads "Index", "Count" and "ChangeType", stores the new "Index".
ListStep StepIndex(const EngineSettings& settings, ChangeDirection direction,
                   ListNotifier& notifier);

struct ListEntry {
    bool ok = false;
    std::string path;
};
// Reads the active list file from `listFolder` and returns the entry at `index`
// when it names an existing file.
ListEntry ResolveListEntry(const EngineSettings& settings, const std::filesystem::path& listFolder,
                           std::string_view logonName, std::int32_t index, ListNotifier& notifier);

// Draws an integer uniform in 0..bound-1, bound > 0.
using DrawIndex = std::function<std::size_t(std::size_t bound)>;
DrawIndex UniformDraws(std::mt19937_64& generator);

// 2n + 1 swaps of two independently drawn positions.
std::vector<std::string> ShuffleEntries(std::vector<std::string> entries, const DrawIndex& draw);

// Lines each ended by CR LF.
std::string ListFileBytes(const std::vector<std::string>& entries);

// The settings program's save: the plain list, "Count", and with `shuffled` the
// shuffled list. Entries holding CR or LF cannot be told apart from line ends and
// are left out. Returns the number of entries written; throws when a file cannot
// be written (std::system_error) or "Count" cannot be stored (StoreError). A save
// cut short leaves a "Count" no larger than the lines of the lists it was writing.
std::int32_t SaveWallpaperLists(const SettingAccess& access,
                                const std::filesystem::path& listFolder, std::string_view logonName,
                                const std::vector<std::string>& entries, bool shuffled,
                                const DrawIndex& draw);

}  // namespace kestrine
