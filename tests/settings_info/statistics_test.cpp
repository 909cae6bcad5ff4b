#include "settings/services/statistics.h"

#include <gtest/gtest.h>

namespace kestrine::settings {
namespace {

using platform::DriveInfo;
using platform::DriveKind;
using platform::ProcessEntry;

std::string Bracketed(std::string_view key) {
    std::string line(key);
    line += "=[";
    line += key;
    line += "]";
    return line;
}

// A language table whose texts are their keys in brackets, so every label shows
// where it came from; units and Yes/No as short words.
LanguageTable Texts(std::vector<std::string> extra = {}) {
    std::vector<std::string> lines = {
        "Months=mo", "Days=d",  "Hours=h", "Minutes=min",
        "Seconds=s", "Yes=yes", "No=no",   "CoreNotRunning=[not running]"};
    for (int s = 0; s < kStatSectionCount; ++s) {
        lines.push_back(Bracketed(SectionTitleKey(s)));
        for (std::string_view row : SectionRowKeys(s)) lines.push_back(Bracketed(row));
    }
    for (const char* key :
         {"StatDriveLabel", "StatDriveVolumeType", "StatDriveVolumeSize", "StatDriveFreeSize",
          "StatDriveFileSystem", "StatDriveSerialNumber", "StatDriveTypeFixed",
          "StatDriveTypeRemovable", "StatDriveTypeCdRom", "StatDriveTypeNetwork"}) {
        lines.push_back(Bracketed(key));
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return LanguageTable(lines);
}

StatFormats Formats(const LanguageTable& texts) {
    return StatFormatsFrom(texts, {',', '.'});
}

std::vector<std::string> Values(const TStatInfo& info) {
    std::vector<std::string> values;
    for (const auto& item : info.Items) values.push_back(item.Value);
    return values;
}

StaticFacts SampleFacts() {
    StaticFacts facts;
    facts.identity = {"box", "anna", "", "", "192.168.1.5", "example.lan"};
    facts.system = {"Linux", "Debian GNU/Linux 12 (bookworm)", "x86_64", "6.1.0-18-amd64", ""};
    facts.cpu.hasInstruction = true;
    facts.cpu.mmx = true;
    facts.cpu.sse = 2;
    facts.cpu.isFdivOk = true;
    facts.cpu.is64Bits = true;
    facts.cpu.family = 15;
    facts.cpu.model = 1;
    facts.cpu.stepping = 2;
    facts.cpu.normFreq = 2450;
    facts.cpu.rawFreq = 2449;
    facts.cpu.vendorId = "AuthenticAMD";
    facts.cpu.manufacturer = "AMD";
    facts.cpu.cpuName = "  AMD Athlon\x99 XP (Model 6) ";
    facts.processorsCount = "8";
    facts.screen = {1920, 1080, 24, 0, false};
    DriveInfo root{"/",
                   "/dev/sda2",
                   "ext4",
                   "",
                   "a1b2c3d4-0000-1111-2222-333344445555",
                   DriveKind::Fixed,
                   100ull << 30,
                   25ull << 30};
    DriveInfo stick{"/media/anna/STICK", "/dev/sdb1",          "vfat",       "STICK",
                    "ABCD-1234",         DriveKind::Removable, std::nullopt, std::nullopt};
    DriveInfo share{"/net/share", "server:/export",   "nfs4",       "",
                    "",           DriveKind::Network, std::nullopt, std::nullopt};
    facts.drives = {root, stick, share};
    facts.environment = {"b=2", "PATH=/usr/bin", "a=1=one", "Zed=", "_=x"};
    return facts;
}

TEST(Statistics, SectionsRowsAndStaticValues) {
    const LanguageTable texts = Texts();
    const StatisticsTable table = BuildStatistics(texts, Formats(texts), SampleFacts(), nullptr);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kStatSectionCount + 3));
    const std::size_t rows[] = {3, 7, 6, 5, 16, 4, 7, 3, 5, 0, 0};
    for (int s = 0; s < kStatSectionCount; ++s) {
        EXPECT_EQ(table[s].Name, "[" + std::string(SectionTitleKey(s)) + "]");
        EXPECT_EQ(table[s].Items.size(), rows[s]) << s;
    }
    EXPECT_EQ(table[kStatCommon].Items[2].Name, "[StatWindowsTime]");
    EXPECT_EQ(Values(table[kStatIdentify]),
              (std::vector<std::string>{"box", "anna", "", "", "192.168.1.5", "example.lan"}));
    EXPECT_EQ(table[kStatSystem].Items[3].Value, "6.1.0-18-amd64");
    EXPECT_EQ(Values(table[kStatProcessor]),
              (std::vector<std::string>{"AMD", "AuthenticAMD", "AMD Athlon\u2122 XP (Model 6)", "8",
                                        "yes", "no", "yes", "no", "SSE2", "yes", "yes", "15", "1",
                                        "2", "2450", "2449"}));
    EXPECT_EQ(Values(table[kStatScreen]),
              (std::vector<std::string>{"1920x1080", "24", "60", "no"}));
}

TEST(Statistics, DriveRowsByKind) {
    const LanguageTable texts = Texts();
    const StatisticsTable table = BuildStatistics(texts, Formats(texts), SampleFacts(), nullptr);
    const auto& drives = table[kStatDrives].Items;
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].Name, "STICK (/media/anna/STICK)");
    EXPECT_EQ(drives[1].Value, "");
    EXPECT_EQ(table[kStatSectionCount].Items[0].Name, "[StatDriveLabel]");
    EXPECT_EQ(Values(table[kStatSectionCount]),
              (std::vector<std::string>{"/", "[StatDriveTypeFixed]", "100.00 GB", "25.00 GB",
                                        "ext4", "A1B2C3D4-0000-1111-2222-333344445555"}));
    // A removable drive: its names only.
    EXPECT_EQ(Values(table[kStatSectionCount + 1]),
              (std::vector<std::string>{"STICK (/media/anna/STICK)", "[StatDriveTypeRemovable]", "",
                                        "", "", ""}));
    // A network drive: names, file system and serial, no sizes.
    EXPECT_EQ(
        Values(table[kStatSectionCount + 2]),
        (std::vector<std::string>{"/net/share", "[StatDriveTypeNetwork]", "", "", "nfs4", ""}));
}

TEST(Statistics, EnvironmentSortedWithoutCase) {
    const LanguageTable texts = Texts();
    const StatisticsTable table = BuildStatistics(texts, Formats(texts), SampleFacts(), nullptr);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& item : table[kStatEnvironments].Items) {
        rows.emplace_back(item.Name, item.Value);
    }
    const std::vector<std::pair<std::string, std::string>> want = {
        {"a", "1=one"}, {"b", "2"}, {"PATH", "/usr/bin"}, {"Zed", ""}, {"_", "x"}};
    EXPECT_EQ(rows, want);
    EXPECT_EQ(EnvironmentRow("=C:=C:\\"), (TStatItem{"", "C:=C:\\", -1}));
    EXPECT_EQ(EnvironmentRow("NOEQUALS"), (TStatItem{"NOEQUALS", "", -1}));
}

TEST(Statistics, StandardFolderLines) {
    auto resolve = [](std::string_view name, std::string_view place) -> std::optional<std::string> {
        if (name == "PICTURES" && place == "0") return std::string("/home/anna/Pictures");
        return std::nullopt;
    };
    const LanguageTable texts = Texts(
        {"StdFolderCount=3", "StdFolder1=\xC8\xE7\xEE\xE1\xF0\xE0\xE6\xE5\xED\xE8\xFF|PICTURES|0",
         "StdFolder2=Music|MUSIC|0", "StdFolder3=Odd|PICTURES|1|x"});
    const auto rows = StandardFolderRows(texts, resolve);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "\u0418\u0437\u043e\u0431\u0440\u0430\u0436\u0435\u043d\u0438\u044f");
    EXPECT_EQ(rows[0].Value, "/home/anna/Pictures");
    EXPECT_EQ(rows[1].Value, "???");
    EXPECT_EQ(rows[2].Value, "???");  // place "1", not "1|x"'s whole rest
    // No count, a non-number, or a count past what the file can hold.
    EXPECT_TRUE(StandardFolderRows(Texts(), resolve).empty());
    EXPECT_TRUE(StandardFolderRows(Texts({"StdFolderCount=many"}), resolve).empty());
    const LanguageTable huge = Texts({"StdFolderCount=2000000000", "StdFolder1=A|PICTURES|0"});
    const auto capped = StandardFolderRows(huge, resolve);
    EXPECT_EQ(capped.size(), huge.Lines().size());
    EXPECT_EQ(capped[0].Value, "/home/anna/Pictures");
}

LiveFacts Live() {
    LiveFacts live;
    live.date = "01.02.2024";
    live.time = "10:11:12";
    live.uptimeMs = 90'062'000;
    live.engine = EngineFigures{"3600000", 45'000, 7, 4, 12, "/home/anna/Pictures/a.jpg", ""};
    live.memory = platform::MemoryStatus{42, 8ull << 30, 4ull << 30, 0, 0, 16ull << 30, 1ull << 30};
    live.processes = std::vector<ProcessEntry>{};
    return live;
}

TEST(Statistics, RefreshOfTheEngineFigures) {
    const LanguageTable texts = Texts();
    const StatFormats formats = Formats(texts);
    StatisticsTable table = BuildStatistics(texts, formats, SampleFacts(), nullptr);
    LiveFacts live = Live();
    RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(Values(table[kStatCommon]),
              (std::vector<std::string>{"01.02.2024", "10:11:12", "01 d 01 h 01 min 02 s "}));
    EXPECT_EQ(Values(table[kStatApplication]),
              (std::vector<std::string>{"01 h 45 s ", "45 s ", "7", "12", "4", "15 min 11 s ",
                                        "/home/anna/Pictures/a.jpg"}));
    EXPECT_EQ(Values(table[kStatMemory]),
              (std::vector<std::string>{"42%", "8.00 GB", "4.00 GB", "0 KB", "0 KB", "16.00 GB",
                                        "1.00 GB"}));

    // Not running: the translated text, and the total is "WorkTime" alone.
    live.engine->currentRunMs.reset();
    live.engine->changesCount = 0;
    live.engine->workTime = "not a number";
    RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(table[kStatApplication].Items[0].Value, "");
    EXPECT_EQ(table[kStatApplication].Items[1].Value, "[not running]");
    EXPECT_EQ(table[kStatApplication].Items[5].Value, "");  // no changes: no average

    live.engine->currentRunMs = 500;  // half a second reads as nothing
    live.engine->workTime = "9223372036854775807";
    RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(table[kStatApplication].Items[1].Value, "");
    EXPECT_FALSE(table[kStatApplication].Items[0].Value.empty());  // held at the limit, not wrapped

    // A silent engine leaves section 1 as it was; a failed memory read empties its rows.
    const auto before = Values(table[kStatApplication]);
    live.engine.reset();
    live.memory.reset();
    RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(Values(table[kStatApplication]), before);
    EXPECT_EQ(Values(table[kStatMemory]), std::vector<std::string>(7, ""));
}

// "Current wallpaper" names each monitor's picture once they differ.
TEST(Statistics, CurrentWallpaperOfEachMonitor) {
    const LanguageTable texts = Texts({"MonitorWallpaper=%s = %s"});
    const StatFormats formats = Formats(texts);
    StatisticsTable table = BuildStatistics(texts, formats, SampleFacts(), nullptr);
    LiveFacts live = Live();
    const struct {
        const char* monitors;
        const char* shown;
    } cases[] = {
        {"", "/home/anna/Pictures/a.jpg"},
        {"DP-1\t/p/a.jpg\r\nHDMI-1\t/p/a.jpg\r\n", "/home/anna/Pictures/a.jpg"},
        {"DP-1\t/home/anna/Pictures/a.jpg\r\nHDMI-1\t/p/b.jpg\r\n",
         "DP-1 = /home/anna/Pictures/a.jpg; HDMI-1 = /p/b.jpg"},
        // Left from before "Current" changed: the primary's picture alone.
        {"DP-1\t/p/a.jpg\r\nHDMI-1\t/p/b.jpg\r\n", "/home/anna/Pictures/a.jpg"},
    };
    for (const auto& c : cases) {
        live.engine->currentMonitors = c.monitors;
        RefreshStatistics(table, texts, formats, live);
        EXPECT_EQ(table[kStatApplication].Items[6].Value, c.shown) << c.monitors;
    }
}

TEST(Statistics, ProcessRowsSortedAndOnlyChangesReported) {
    const LanguageTable texts = Texts();
    const StatFormats formats = Formats(texts);
    StatisticsTable table = BuildStatistics(texts, formats, SampleFacts(), nullptr);
    LiveFacts live = Live();
    live.processes = std::vector<ProcessEntry>{{30, "/usr/bin/zsh", "zsh"},
                                               {10, "/usr/bin/Bash", "Bash"},
                                               {20, "/bin/bash", "bash"},
                                               {40, "kworker/0:1", "kworker/0:1"},
                                               {5, "/opt/\xD0\xAF/\xD1\x8F", "\xD1\x8F"}};
    RefreshResult first = RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(first.processRowsBefore, 0);
    EXPECT_EQ(first.processRowsAfter, 5);
    std::vector<std::string> labels, values;
    for (const auto& item : table[kStatProcesses].Items) {
        labels.push_back(item.Name);
        values.push_back(item.Value);
    }
    // Equal names in any case by path; Cyrillic after Latin, as the code page orders it.
    EXPECT_EQ(values, (std::vector<std::string>{"/bin/bash", "/usr/bin/Bash", "kworker/0:1",
                                                "/usr/bin/zsh", "/opt/\xD0\xAF/\xD1\x8F"}));

    // The same list again: nothing changed, icons kept.
    for (auto& item : table[kStatProcesses].Items) item.ImageIndex = 3;
    RefreshResult same = RefreshStatistics(table, texts, formats, live);
    for (const auto& change : same.changed) EXPECT_NE(change.section, kStatProcesses);
    EXPECT_EQ(table[kStatProcesses].Items[0].ImageIndex, 3);

    // One process gone: the rows after it move up and ask for their icons again.
    live.processes->erase(live.processes->begin() + 3);  // kworker
    RefreshResult fewer = RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(fewer.processRowsAfter, 4);
    std::vector<StatRowChange> processChanges;
    for (const auto& change : fewer.changed) {
        if (change.section == kStatProcesses) processChanges.push_back(change);
    }
    EXPECT_EQ(processChanges,
              (std::vector<StatRowChange>{{kStatProcesses, 2}, {kStatProcesses, 3}}));
    EXPECT_EQ(table[kStatProcesses].Items[1].ImageIndex, 3);
    EXPECT_EQ(table[kStatProcesses].Items[2].ImageIndex, -1);

    // When the process table cannot be read the rows stay.
    live.processes.reset();
    RefreshStatistics(table, texts, formats, live);
    EXPECT_EQ(table[kStatProcesses].Items.size(), 4u);
}

TEST(Statistics, RowTexts) {
    EXPECT_EQ(SseText(0), "---");
    EXPECT_EQ(SseText(1), "SSE");
    EXPECT_EQ(SseText(2), "SSE2");
    EXPECT_EQ(SseText(3), "");
    EXPECT_EQ(SerialText("1a2b-3c4d"), "1A2B-3C4D");
    EXPECT_EQ(WorkTimeMs("123"), 123);
    EXPECT_EQ(WorkTimeMs("-5"), -5);
    EXPECT_EQ(WorkTimeMs("+5"), 5);
    EXPECT_EQ(WorkTimeMs("12a"), 0);
    EXPECT_EQ(WorkTimeMs(""), 0);
    EXPECT_EQ(WorkTimeMs("99999999999999999999"), 0);
    EXPECT_EQ(StatSizeText(~0ull, {',', '.'}), StatSizeText(~0ull >> 1, {',', '.'}));
    EXPECT_EQ(StatSizeText(1536, {',', ','}), "1,50 KB");
}

}  // namespace
}  // namespace kestrine::settings
