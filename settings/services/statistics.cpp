#include "settings/services/statistics.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/current_monitors.h"
#include "common/text1251.h"

namespace kestrine::settings {
namespace {

constexpr std::string_view kSectionTitles[kStatSectionCount] = {
    "StatCommon",       "StatApplication", "StatIdentify",  "StatSystem",
    "StatProcessor",    "StatScreen",      "StatMemory",    "StatDrives",
    "StatEnvironments", "StatSysDirs",     "StatProcesses",
};

std::string_view TitleKey(int section) {
    if (section < 0 || section >= kStatSectionCount) return "";
    return kSectionTitles[section];
}

constexpr std::string_view kDriveRowKeys[kDriveDetailRows] = {
    "StatDriveLabel",    "StatDriveVolumeType", "StatDriveVolumeSize",
    "StatDriveFreeSize", "StatDriveFileSystem", "StatDriveSerialNumber",
};

std::string Text(const LanguageTable& texts, std::string_view key) {
    return Cp1251ToUtf8(texts.LanguageText(key));
}

// Every monitor's picture when they show different ones, else the primary's alone.
std::string CurrentWallpaperText(const LanguageTable& texts, const EngineFigures& engine) {
    const std::vector<MonitorPicture> monitors = ParseCurrentMonitors(engine.currentMonitors);
    if (!ShowsPicturesOfTheirOwn(monitors, engine.current)) return engine.current;
    std::string pattern = Text(texts, "MonitorWallpaper");
    if (pattern.empty()) pattern = "%s: %s";
    std::string out;
    for (const auto& [name, path] : monitors) {
        std::string item = pattern;
        for (const std::string* part : {&name, &path}) {
            const std::size_t at = item.find("%s");
            if (at != std::string::npos) item.replace(at, 2, *part);
        }
        out += (out.empty() ? "" : "; ") + item;
    }
    return out;
}

std::string Decimal(std::int64_t value) {
    return std::to_string(value);
}

std::string YesNo(const StatFormats& formats, bool flag) {
    return YesNoText(flag, formats.yes, formats.no);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A decimal number with an optional sign, as the system reads its numbers; nullopt otherwise.
template <typename Int>
std::optional<Int> ParseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

void SetValue(StatisticsTable& table, int section, int row, std::string value,
              std::vector<StatRowChange>& changed) {
    TStatItem& item = table[static_cast<std::size_t>(section)].Items[static_cast<std::size_t>(row)];
    if (item.Value == value) return;
    item.Value = std::move(value);
    changed.push_back({section, row});
}

void SetRows(TStatInfo& info, const LanguageTable& texts,
             const std::vector<std::string_view>& keys) {
    info.Items.clear();
    for (std::string_view key : keys) info.Items.push_back({Text(texts, key), "", -1});
}

void FillValues(TStatInfo& info, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size() && i < info.Items.size(); ++i) {
        info.Items[i].Value = values[i];
    }
}

std::string DurationOf(const StatFormats& formats, std::int64_t ms) {
    return DurationText(ms, formats.durations);
}

std::string ProcessorValue(const std::string& cpuText) {
    return Cp1251ToUtf8(TrimBlanks(cpuText));
}

}  // namespace

std::string_view SectionTitleKey(int section) {
    return TitleKey(section);
}

std::vector<std::string_view> SectionRowKeys(int section) {
    switch (section) {
        case kStatCommon:
            return {"StatDate", "StatTime", "StatWindowsTime"};
        case kStatApplication:
            return {"StatCommonRunTime",   "StatCurrentRunTime", "StatExecCount",
                    "StatFilesCount",      "StatChangesCount",   "StatAverageChangeTime",
                    "StatCurrentWallpaper"};
        case kStatIdentify:
            return {"StatComputerName", "StatUserName",  "StatOrganization",
                    "StatOwner",        "StatIPAddress", "StatHostName"};
        case kStatSystem:
            return {"StatOSBase", "StatOS", "StatOSType", "StatOSVersion", "StatSP"};
        case kStatProcessor:
            return {"StatManufacturer",
                    "StatVendor",
                    "StatCpuName",
                    "StatProcessorsCount",
                    "StatHasInstruction",
                    "Stat3DNow",
                    "StatMMX",
                    "StatExMMX",
                    "StatSSE",
                    "StatIsFDIVOK",
                    "StatIs64Bits",
                    "StatFamily",
                    "StatModel",
                    "StatStepping",
                    "StatNormFreq",
                    "StatRawFreq"};
        case kStatScreen:
            return {"StatScreenSize", "StatScreenDepth", "StatScreenFrequency",
                    "StatScreenGrayscale"};
        case kStatMemory:
            return {"StatMemoryLoad",    "StatTotalPhys",    "StatAvailPhys",   "StatTotalPageFile",
                    "StatAvailPageFile", "StatTotalVirtual", "StatAvailVirtual"};
        default:
            return {};
    }
}

StatFormats StatFormatsFrom(const LanguageTable& texts, NumberSeparators separators) {
    StatFormats formats;
    formats.durations = {Text(texts, "Months"), Text(texts, "Days"), Text(texts, "Hours"),
                         Text(texts, "Minutes"), Text(texts, "Seconds")};
    formats.yes = Text(texts, "Yes");
    formats.no = Text(texts, "No");
    formats.separators = separators;
    return formats;
}

std::string SseText(std::uint8_t level) {
    switch (level) {
        case 0:
            return "---";
        case 1:
            return "SSE";
        case 2:
            return "SSE2";
        default:
            return "";
    }
}

std::string SerialText(std::string_view uuid) {
    std::string text(uuid);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::int64_t WorkTimeMs(std::string_view workTime) {
    return ParseDecimal<std::int64_t>(workTime).value_or(0);
}

std::string StatSizeText(std::uint64_t bytes, NumberSeparators separators) {
    // The largest signed value still reads as a size; all ones would read as "unknown".
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return FileSizeText(false, static_cast<std::int64_t>(std::min(bytes, limit)), separators);
}

std::string DriveTypeKey(platform::DriveKind kind) {
    switch (kind) {
        case platform::DriveKind::Fixed:
            return "StatDriveTypeFixed";
        case platform::DriveKind::Removable:
            return "StatDriveTypeRemovable";
        case platform::DriveKind::CdRom:
            return "StatDriveTypeCdRom";
        case platform::DriveKind::Network:
            return "StatDriveTypeNetwork";
    }
    return "";
}

std::vector<TStatItem> StandardFolderRows(const LanguageTable& texts,
                                          const FolderResolver& folders) {
    std::int64_t count =
        ParseDecimal<std::int64_t>(texts.LanguageText("StdFolderCount")).value_or(0);
    // More lines than the file holds cannot name a folder; an absurd count must not hang.
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(texts.Lines().size()));
    std::vector<TStatItem> rows;
    for (std::int64_t k = 1; k <= count; ++k) {
        std::string line = texts.LanguageText("StdFolder" + std::to_string(k));
        std::string caption = SplitAt(line, '|');
        std::string name = SplitAt(line, '|');
        std::string place = SplitAt(line, '|');
        std::optional<std::string> path = folders ? folders(name, place) : std::nullopt;
        rows.push_back({Cp1251ToUtf8(caption), path ? *path : std::string("???"), -1});
    }
    return rows;
}

void SortProcesses(std::vector<platform::ProcessEntry>& processes) {
    struct Keyed {
        std::string key;
        platform::ProcessEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(processes.size());
    for (auto& process : processes) {
        keyed.push_back({Utf8ToCp1251(process.fileName), std::move(process)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        int order = CompareText1251(a.key, b.key);
        if (order != 0) return order < 0;
        if (a.entry.path != b.entry.path) return a.entry.path < b.entry.path;
        return a.entry.pid < b.entry.pid;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) processes[i] = std::move(keyed[i].entry);
}

void SortEnvironment(std::vector<std::string>& entries) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) keyed.emplace_back(Utf8ToCp1251(entry), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return CompareText1251(a.first, b.first) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

TStatItem EnvironmentRow(std::string_view entry) {
    std::string rest(entry);
    std::string name = SplitAt(rest, '=');
    return {std::move(name), std::move(rest), -1};
}

StatisticsTable BuildStatistics(const LanguageTable& texts, const StatFormats& formats,
                                const StaticFacts& facts, const FolderResolver& folders) {
    StatisticsTable table(kStatSectionCount);
    for (int s = 0; s < kStatSectionCount; ++s) {
        TStatInfo& info = table[static_cast<std::size_t>(s)];
        info.Name = Text(texts, TitleKey(s));
        SetRows(info, texts, SectionRowKeys(s));
    }

    const IdentityFacts& id = facts.identity;
    FillValues(table[kStatIdentify], {id.computerName, id.userName, id.organization, id.owner,
                                      id.ipAddress, id.hostName});
    const SystemFacts& sys = facts.system;
    FillValues(table[kStatSystem],
               {sys.osBase, sys.os, sys.osType, sys.osVersion, sys.servicePack});

    const platform::CpuRecord& cpu = facts.cpu;
    FillValues(
        table[kStatProcessor],
        {Cp1251ToUtf8(cpu.manufacturer), Cp1251ToUtf8(cpu.vendorId), ProcessorValue(cpu.cpuName),
         facts.processorsCount, YesNo(formats, cpu.hasInstruction), YesNo(formats, cpu.threeDNow),
         YesNo(formats, cpu.mmx), YesNo(formats, cpu.exMmx), SseText(cpu.sse),
         YesNo(formats, cpu.isFdivOk), YesNo(formats, cpu.is64Bits), Decimal(cpu.family),
         Decimal(cpu.model), Decimal(cpu.stepping), Decimal(cpu.normFreq), Decimal(cpu.rawFreq)});

    const ScreenFacts& screen = facts.screen;
    const int refresh =
        screen.refreshRate == 0 || screen.refreshRate == 1 ? 60 : screen.refreshRate;
    FillValues(table[kStatScreen],
               {Decimal(screen.width) + "x" + Decimal(screen.height), Decimal(screen.depth),
                Decimal(refresh), YesNo(formats, screen.grayscale)});

    std::vector<TStatItem> driveLabels;
    for (std::string_view key : kDriveRowKeys) driveLabels.push_back({Text(texts, key), "", -1});
    for (const platform::DriveInfo& drive : facts.drives) {
        const std::string display = platform::DriveDisplayName(drive);
        table[kStatDrives].Items.push_back({display, "", -1});
        TStatInfo detail{display, driveLabels};
        detail.Items[0].Value = display;
        detail.Items[1].Value = Text(texts, DriveTypeKey(drive.kind));
        auto size = [&](const std::optional<std::uint64_t>& bytes) {
            return bytes ? StatSizeText(*bytes, formats.separators) : std::string();
        };
        detail.Items[2].Value = size(drive.totalBytes);
        detail.Items[3].Value = size(drive.freeBytes);
        if (drive.kind != platform::DriveKind::Removable) {
            detail.Items[4].Value = drive.fileSystem;
            detail.Items[5].Value = SerialText(drive.uuid);
        }
        table.push_back(std::move(detail));
    }

    std::vector<std::string> environment = facts.environment;
    SortEnvironment(environment);
    for (const std::string& entry : environment) {
        table[kStatEnvironments].Items.push_back(EnvironmentRow(entry));
    }
    table[kStatSysDirs].Items = StandardFolderRows(texts, folders);
    return table;
}

RefreshResult RefreshStatistics(StatisticsTable& table, const LanguageTable& texts,
                                const StatFormats& formats, const LiveFacts& facts) {
    RefreshResult result;
    auto& changed = result.changed;
    SetValue(table, kStatCommon, 0, facts.date, changed);
    SetValue(table, kStatCommon, 1, facts.time, changed);
    const auto uptime = static_cast<std::int64_t>(
        std::min<std::uint64_t>(facts.uptimeMs, std::numeric_limits<std::int64_t>::max()));
    SetValue(table, kStatCommon, 2, DurationOf(formats, uptime), changed);

    if (facts.engine) {
        const EngineFigures& engine = *facts.engine;
        const std::int64_t total =
            SaturatingAdd(WorkTimeMs(engine.workTime), engine.currentRunMs.value_or(0));
        SetValue(table, kStatApplication, 0, DurationOf(formats, total), changed);
        SetValue(table, kStatApplication, 1,
                 engine.currentRunMs ? DurationOf(formats, *engine.currentRunMs)
                                     : Text(texts, "CoreNotRunning"),
                 changed);
        SetValue(table, kStatApplication, 2, Decimal(engine.execCount), changed);
        SetValue(table, kStatApplication, 3, Decimal(engine.filesCount), changed);
        SetValue(table, kStatApplication, 4, Decimal(engine.changesCount), changed);
        SetValue(table, kStatApplication, 5,
                 engine.changesCount != 0 ? DurationOf(formats, total / engine.changesCount) : "",
                 changed);
        SetValue(table, kStatApplication, 6, CurrentWallpaperText(texts, engine), changed);
    }

    const auto& memory = facts.memory;
    const NumberSeparators sep = formats.separators;
    auto size = [&](std::uint64_t bytes) { return memory ? StatSizeText(bytes, sep) : ""; };
    SetValue(table, kStatMemory, 0, memory ? Decimal(memory->memoryLoad) + "%" : "", changed);
    SetValue(table, kStatMemory, 1, size(memory ? memory->totalPhys : 0), changed);
    SetValue(table, kStatMemory, 2, size(memory ? memory->availPhys : 0), changed);
    SetValue(table, kStatMemory, 3, size(memory ? memory->totalPageFile : 0), changed);
    SetValue(table, kStatMemory, 4, size(memory ? memory->availPageFile : 0), changed);
    SetValue(table, kStatMemory, 5, size(memory ? memory->totalVirtual : 0), changed);
    SetValue(table, kStatMemory, 6, size(memory ? memory->availVirtual : 0), changed);

    auto& rows = table[kStatProcesses].Items;
    result.processRowsBefore = static_cast<int>(rows.size());
    if (facts.processes) {
        std::vector<platform::ProcessEntry> processes = *facts.processes;
        SortProcesses(processes);
        const std::size_t before = rows.size();
        rows.resize(processes.size());
        for (std::size_t i = 0; i < processes.size(); ++i) {
            TStatItem& row = rows[i];
            if (row.Name == processes[i].fileName && row.Value == processes[i].path) continue;
            row.Name = processes[i].fileName;
            row.Value = processes[i].path;
            row.ImageIndex = -1;  // a new path asks for its own icon
            if (i < before) changed.push_back({kStatProcesses, static_cast<int>(i)});
        }
    }
    result.processRowsAfter = static_cast<int>(rows.size());
    return result;
}

}  // namespace kestrine::settings
