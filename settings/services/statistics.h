// The statistics page as data: eleven sections of rows and one more entry per
// drive with its six detail rows, built once from the facts of this computer and
// refreshed twice a second while the page is shown. Texts are UTF-8, ready to show;
// the language file's texts are converted where they are looked up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/format.h"
#include "common/language_table.h"
#include "platform/cpu_info.h"
#include "platform/drives.h"
#include "platform/system_info.h"

namespace kestrine::settings {

struct TStatItem {
    std::string Name;
    std::string Value;
    std::int32_t ImageIndex = -1;  // -1 while no icon has been looked up
    bool operator==(const TStatItem&) const = default;
};

struct TStatInfo {
    std::string Name;
    std::vector<TStatItem> Items;
};

// `FStatistics`: the sections in this order, then entry kStatSectionCount + d for drive d.
using StatisticsTable = std::vector<TStatInfo>;

enum StatSection : int {
    kStatCommon = 0,
    kStatApplication,
    kStatIdentify,
    kStatSystem,
    kStatProcessor,
    kStatScreen,
    kStatMemory,
    kStatDrives,
    kStatEnvironments,
    kStatSysDirs,
    kStatProcesses,
    kStatSectionCount,
};

inline constexpr int kDriveDetailRows = 6;

// Title key of a section.
std::string_view SectionTitleKey(int section);
// Label keys of the fixed rows of sections 0 to 6 (empty for the others).
std::vector<std::string_view> SectionRowKeys(int section);

// Facts collected once, the first time the page is shown.
struct IdentityFacts {
    std::string computerName, userName, organization, owner, ipAddress, hostName;
};
struct SystemFacts {
    std::string osBase, os, osType, osVersion, servicePack;
};
struct ScreenFacts {
    int width = 0;
    int height = 0;
    int depth = 0;
    int refreshRate = 0;  // 0 or 1: the hardware's default, shown as 60
    bool grayscale = false;
};
struct StaticFacts {
    IdentityFacts identity;
    SystemFacts system;
    platform::CpuRecord cpu;
    std::string processorsCount;
    ScreenFacts screen;
    std::vector<platform::DriveInfo> drives;
    std::vector<std::string> environment;  // "name=value" entries in any order
};

// Where a standard folder is: (value name, place) to a path, nullopt when absent.
using FolderResolver =
    std::function<std::optional<std::string>(std::string_view name, std::string_view place)>;

// Facts read at every refresh.
struct EngineFigures {
    std::string workTime;  // the stored text "WorkTime"
    // The running engine's answer in milliseconds; nullopt when no engine runs.
    std::optional<std::int64_t> currentRunMs;
    std::int32_t execCount = 0;
    std::int32_t changesCount = 0;
    std::int64_t filesCount = 0;
    std::string current;          // "Current", a path (UTF-8 on this system)
    std::string currentMonitors;  // "CurrentMonitors": "NAME<TAB>PATH" and CR LF each
};
struct LiveFacts {
    std::string date;  // the user's short date format
    std::string time;  // the user's long time format
    std::uint64_t uptimeMs = 0;
    // nullopt: an engine runs but did not answer in time; section 1 keeps its rows.
    std::optional<EngineFigures> engine;
    std::optional<platform::MemoryStatus> memory;
    // nullopt: the process table could not be read; section 10 keeps its rows.
    std::optional<std::vector<platform::ProcessEntry>> processes;
};

// How the page writes numbers and durations, taken from the language and the locale.
struct StatFormats {
    DurationLabels durations;
    std::string yes, no;
    NumberSeparators separators;
};
StatFormats StatFormatsFrom(const LanguageTable& texts, NumberSeparators separators);

// The rows that changed in one refresh, for repainting only those.
struct StatRowChange {
    int section = 0;
    int row = 0;
    bool operator==(const StatRowChange&) const = default;
};
struct RefreshResult {
    std::vector<StatRowChange> changed;  // rows present before and after whose texts changed
    int processRowsBefore = 0;
    int processRowsAfter = 0;
};

StatisticsTable BuildStatistics(const LanguageTable& texts, const StatFormats& formats,
                                const StaticFacts& facts, const FolderResolver& folders);
RefreshResult RefreshStatistics(StatisticsTable& table, const LanguageTable& texts,
                                const StatFormats& formats, const LiveFacts& facts);

// Row texts, each as the page shows it.
std::string SseText(std::uint8_t level);
// Upper-case hexadecimal groups as the system writes them; empty stays empty.
std::string SerialText(std::string_view uuid);
// "WorkTime" read as a decimal 64-bit number, anything else as 0.
std::int64_t WorkTimeMs(std::string_view workTime);
// Sizes above what a signed 64-bit number holds are shown as the largest one.
std::string StatSizeText(std::uint64_t bytes, NumberSeparators separators);
std::string DriveTypeKey(platform::DriveKind kind);

// The "StdFolderCount" lines "caption|value name|place" as rows: caption and path,
// "???" for a folder that is not set.
std::vector<TStatItem> StandardFolderRows(const LanguageTable& texts,
                                          const FolderResolver& folders);

// Processes by file name (Windows-1251 case folding), then by path and id.
void SortProcesses(std::vector<platform::ProcessEntry>& processes);
// Environment entries without regard to letter case, as the page lists them.
void SortEnvironment(std::vector<std::string>& entries);

// The row's label and value of an environment entry: before and after its first "=".
TStatItem EnvironmentRow(std::string_view entry);

}  // namespace kestrine::settings
