// LoadSettings and SaveSettings against a real store file and real list files: every
// value's default, mapping and fallback, the orders, the list rules and the shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "common/list_files.h"
#include "common/settings_schema.h"
#include "settings/services/settings_store.h"
#include "tests/common_store/test_support.h"

namespace kestrine::settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

struct Rig {
    TempFolder folder;
    std::filesystem::path store = folder / "registry.sqlite3";
    SettingAccess access{store};
    std::map<std::string, bool> autoStart;  // command -> entry present
    std::vector<platform::AutoStartMode> autoStartCalls;
    TSettingsPlaces places;

    Rig() {
        places.listFolder = folder / "lists";
        std::filesystem::create_directories(places.listFolder);
        places.logonName = "tester";
        places.engineCommand = "/opt/kestrine/kestrine";
        places.autoStart = [this](platform::AutoStartMode mode, const std::string& command) {
            autoStartCalls.push_back(mode);
            if (mode == platform::AutoStartMode::Query) return autoStart[command];
            autoStart[command] = mode == platform::AutoStartMode::Write;
            return true;
        };
        places.draw = [](std::size_t bound) { return bound - 1; };
        places.readable = [](std::string_view name) { return name.ends_with(".jpg"); };
    }

    std::filesystem::path List(bool shuffled) const {
        return ListFilePath(places.listFolder, places.logonName, shuffled);
    }
    std::optional<StoredValue> Value(std::string_view subkey, std::string_view name) const {
        return access.store().QueryValue(SettingAccess::SettingKeyPath(subkey), name);
    }
    std::string Sql(const std::string& sql) const { return testing::Sqlite(store, sql); }
};

TEST(SettingsLoad, EmptyStoreGivesTheFirstStartDefaults) {
    Rig rig;
    TSettingsState s;
    s.changeType = 0;  // anything, to see the load set it
    LoadSettings(rig.access, rig.places, s);
    EXPECT_EQ(s.activePage, 0);
    EXPECT_FALSE(s.stayOnTop);
    EXPECT_TRUE(s.preview);
    EXPECT_EQ(s.changeType, 2);  // random
    EXPECT_EQ(s.intervalType, 1);
    EXPECT_EQ(s.intervalValue, 3);  // every 3 minutes
    EXPECT_EQ(s.filter, 5);         // Lanczos
    EXPECT_EQ(s.backColor, 0);      // black
    EXPECT_EQ(s.largeViewItem, 4);  // best scale of the five items
    EXPECT_EQ(s.smallViewType, 6);
    EXPECT_EQ(s.showUI.value, 0);
    EXPECT_FALSE(s.nextWall.win);
    EXPECT_FALSE(s.playSound);
    EXPECT_TRUE(s.taskBarSize);
    EXPECT_EQ(s.corePriority, 5);
    EXPECT_EQ(s.uiPriority, 2);
    EXPECT_EQ(s.trayClickAction, 1);
    EXPECT_EQ(s.monitorMode, 1);
    EXPECT_TRUE(s.changeOnStartup);
    EXPECT_FALSE(s.closeAfterChange);
    EXPECT_TRUE(s.showBaloons);
    EXPECT_FALSE(s.autoStartup);
    EXPECT_TRUE(s.useTimeOut);
    EXPECT_EQ(s.timeOutValue, 60);
    EXPECT_TRUE(s.wallpapers.empty());
    EXPECT_TRUE(s.applications.empty());
    EXPECT_EQ(s.shortCuts, BuiltInShortCuts());
    EXPECT_EQ(s.wallpaperColumns, (std::vector<std::int32_t>{40, 100, 200, kColumnWidthUnstored}));
    EXPECT_DOUBLE_EQ(s.previewScale, 1.0);
    EXPECT_EQ(s.scaleMode, 3);
    EXPECT_EQ(s.bitmapAlign, 1);
    EXPECT_EQ(s.stretchFilter, 0);
    EXPECT_EQ(s.previewBackColor, 0);
}

TEST(SettingsSave, FirstStartWritesEveryValueAndAnEmptyShuffledList) {
    Rig rig;
    TSettingsState s;
    LoadSettings(rig.access, rig.places, s);
    SaveSettings(rig.access, rig.places, s);
    const std::pair<const char*, std::int32_t> integers[] = {
        {"ActivePage", 0},       {"StayOnTop", 0},       {"Preview", 1},
        {"ScaleMode", 3},        {"BitmapAlign", 1},     {"StretchFilter", 0},
        {"PreviewBackColor", 0}, {"ChangeType", 2},      {"IntervalType", 1},
        {"IntervalValue", 3},    {"Filter", 5},          {"BackColor", 0},
        {"LargeViewType", 6},    {"SmallViewType", 6},   {"PlaySound", 0},
        {"TaskBarSize", 1},      {"Count", 0},           {"CorePriority", 5},
        {"UIPriority", 2},       {"TrayClickAction", 1}, {"ChangeOnStartup", 1},
        {"CloseAfterChange", 0}, {"ShowBaloons", 1},     {"AutoStartup", 0},
        {"UseTimeOut", 1},       {"TimeOutValue", 60},   {"PreviewScale", 100},
        {"MonitorMode", 1},
    };
    for (const auto& [name, want] : integers) {
        const auto v = rig.Value("", name);
        ASSERT_TRUE(v && v->dword) << name;
        EXPECT_EQ(*v->dword, want) << name;
    }
    ASSERT_TRUE(rig.Value("", "MatchOrientation"));
    EXPECT_EQ(rig.Value("", "MatchOrientation")->dword, 1u);
    for (const char* name : {"ShowUIShortCut", "PrevWallShortCut", "NextWallShortCut"}) {
        const auto v = rig.Value("", name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->type, kRegSz);
        EXPECT_EQ(v->text, "0") << name;
    }
    EXPECT_EQ(rig.Value("", "SoundFile")->text, "");
    EXPECT_EQ(rig.Value("", "Applications")->text, "");
    EXPECT_EQ(ReadBytes(rig.List(false)), "");
    EXPECT_EQ(ReadBytes(rig.List(true)), "");
    EXPECT_EQ(*rig.Value("ShortCuts",
                         "Action \xE2\x84\x96"
                         "7 - PrimaryShortCut")
                   ->dword,
              16605);
    EXPECT_EQ(*rig.Value("ShortCuts",
                         "Action \xE2\x84\x96"
                         "46 - SecondaryShortCut")
                   ->dword,
              0);
    EXPECT_EQ(*rig.Value("History",
                         "Wallpapers - Column \xE2\x84\x96"
                         "2")
                   ->dword,
              200);
    // A width no window measured is not stored: the next window measures it.
    EXPECT_FALSE(rig.Value("History",
                           "Wallpapers - Column \xE2\x84\x96"
                           "3"));
    EXPECT_EQ(*rig.Value("History",
                         "Statistic - Column \xE2\x84\x96"
                         "1")
                   ->dword,
              300);
    EXPECT_EQ(rig.Value("Positions", "TMain - PanelPreview - Dock")->text, "DockRight");
    // Not asked for, so the auto-start entry is removed.
    EXPECT_EQ(rig.autoStartCalls.back(), platform::AutoStartMode::Remove);
}

// The language this run speaks without a stored one is stored by the first save only: a
// value already there, the language dialog's choice or one of another type, stays.
TEST(SettingsSave, StoresTheFirstLanguageOnlyWhenNoneIsStored) {
    struct Case {
        const char* stored;  // SQL for the value's type and data; null: none
        const char* firstLanguage;
        const char* after;  // "type:data" after the save; null: none
    } cases[] = {
        {nullptr, "English.lng", "1:'English.lng'"},
        {nullptr, "", nullptr},
        {"1, 'Russian.lng'", "English.lng", "1:'Russian.lng'"},
        {"1, ''", "English.lng", "1:''"},
        {"4, 7", "English.lng", "4:7"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.access.WriteSettingInteger("", "Filter", 5);  // the key exists
        if (c.stored) {
            rig.Sql(std::string("INSERT INTO vals VALUES('Software\\Tolvik soft\\Kestrine', "
                                "'Language', ") +
                    c.stored + ");");
        }
        rig.places.firstLanguage = c.firstLanguage;
        TSettingsState s;
        SaveSettings(rig.access, rig.places, s);
        const std::string after =
            rig.Sql("SELECT type || ':' || quote(data) FROM vals WHERE name = 'Language';");
        EXPECT_EQ(after, c.after ? std::string(c.after) + "\n" : "")
            << (c.stored ? c.stored : "none") << " / " << c.firstLanguage;
    }
}

TEST(SettingsLoad, CombosOutsideTheirItemsShowNothingAndSaveMinusOne) {
    struct Case {
        const char* name;
        std::int32_t stored;
        std::int32_t TSettingsState::*field;
        std::int32_t shown;
        std::int32_t saved;
    };
    const Case cases[] = {
        {"ChangeType", 3, &TSettingsState::changeType, -1, -1},
        {"ChangeType", -1, &TSettingsState::changeType, -1, -1},
        {"IntervalType", 2, &TSettingsState::intervalType, 2, 2},
        {"Filter", 7, &TSettingsState::filter, -1, -1},
        {"SmallViewType", 3, &TSettingsState::smallViewType, 3, 3},
        {"CorePriority", 6, &TSettingsState::corePriority, -1, -1},
        {"UIPriority", 0, &TSettingsState::uiPriority, 0, 0},
        {"TrayClickAction", 9, &TSettingsState::trayClickAction, -1, -1},
        {"MonitorMode", 2, &TSettingsState::monitorMode, 2, 2},
        {"MonitorMode", 3, &TSettingsState::monitorMode, 3, 3},
        {"MonitorMode", 4, &TSettingsState::monitorMode, -1, -1},
        // The up-downs clamp to 1..60.
        {"IntervalValue", 0, &TSettingsState::intervalValue, 1, 1},
        {"IntervalValue", 61, &TSettingsState::intervalValue, 60, 60},
        {"TimeOutValue", -5, &TSettingsState::timeOutValue, 1, 1},
        {"TimeOutValue", 17, &TSettingsState::timeOutValue, 17, 17},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.access.WriteSettingInteger("", c.name, c.stored);
        TSettingsState s;
        LoadSettings(rig.access, rig.places, s);
        EXPECT_EQ(s.*c.field, c.shown) << c.name << " " << c.stored;
        SaveSettings(rig.access, rig.places, s);
        EXPECT_EQ(*rig.Value("", c.name)->dword, c.saved) << c.name << " " << c.stored;
    }
}

TEST(SettingsLoad, LargeViewTypeTableBothWays) {
    const std::int32_t shown[] = {0, 1, 0, 0, 2, 3, 4};
    for (std::int32_t code = 0; code <= 6; ++code) {
        EXPECT_EQ(LargeViewItemOfCode(code), shown[code]);
    }
    EXPECT_EQ(LargeViewItemOfCode(7), -1);
    EXPECT_EQ(LargeViewItemOfCode(-1), -1);
    const std::int32_t back[] = {0, 1, 4, 5, 6};
    for (std::int32_t item = 0; item < 5; ++item) EXPECT_EQ(LargeViewCodeOfItem(item), back[item]);
    EXPECT_EQ(LargeViewCodeOfItem(-1), -1);
    EXPECT_EQ(LargeViewCodeOfItem(5), -1);
    // A stored tiling mode shows the centre item and comes back as 0.
    for (std::int32_t tiling : {2, 3}) {
        Rig rig;
        rig.access.WriteSettingInteger("", "LargeViewType", tiling);
        TSettingsState s;
        LoadSettings(rig.access, rig.places, s);
        SaveSettings(rig.access, rig.places, s);
        EXPECT_EQ(*rig.Value("", "LargeViewType")->dword, 0);
    }
}

TEST(SettingsLoad, HotKeyTextsAndTheWinBox) {
    struct Case {
        const char* text;
        std::uint16_t value;
        bool win;
        const char* saved;
    };
    const Case cases[] = {
        {"49239", 49239, false, "49239"},
        {"-49239", 49239, true, "-49239"},
        {"-0", 0, false, "0"},
        {"abc", 0, false, "0"},
        {"0", 0, false, "0"},
        {"-65536", 0, true, "0"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.access.WriteSettingString("", "NextWallShortCut", c.text);
        TSettingsState s;
        LoadSettings(rig.access, rig.places, s);
        EXPECT_EQ(s.nextWall.value, c.value) << c.text;
        EXPECT_EQ(s.nextWall.win, c.win) << c.text;
        SaveSettings(rig.access, rig.places, s);
        EXPECT_EQ(rig.Value("", "NextWallShortCut")->text, c.saved) << c.text;
    }
}

TEST(SettingsLoad, AWrongTypeIsReportedAfterEverythingElseWasRead) {
    Rig rig;
    rig.access.WriteSettingInteger("", "ChangeType", 0);
    rig.access.WriteSettingString("", "Filter", "5");  // a text where a number belongs
    rig.access.WriteSettingInteger("", "CorePriority", 1);
    WriteBytes(rig.List(false), "/pictures/a.jpg\r\n");
    TSettingsState s;
    EXPECT_THROW(LoadSettings(rig.access, rig.places, s), WrongTypeError);
    EXPECT_EQ(s.changeType, 0);
    EXPECT_EQ(s.filter, 5);  // the default stays
    EXPECT_EQ(s.corePriority, 1);
    ASSERT_EQ(s.wallpapers.size(), 1u);
    EXPECT_EQ(s.wallpapers[0].FullName(), "/pictures/a.jpg");
    // The save writes what the window showed: the default, as a number both programs
    // can read, in place of a text neither could; every other value as it was.
    SaveSettings(rig.access, rig.places, s);
    EXPECT_EQ(rig.Value("", "Filter")->type, kRegDword);
    EXPECT_EQ(rig.Value("", "Filter")->dword, 5);
    EXPECT_EQ(rig.Value("", "ChangeType")->dword, 0);
    EXPECT_EQ(rig.Value("", "CorePriority")->dword, 1);
    EXPECT_EQ(ReadBytes(rig.List(false)), "/pictures/a.jpg\r\n");
}

// A store in which the page holding "Filter" is broken, while "ChangeType" on another
// page reads; in WAL mode, as the programs keep their stores.
void BreakPageOfFilter(const std::filesystem::path& store) {
    const std::string root(schema::kRootKey);
    auto value = [&](const std::string& name, const std::string& rest) {
        return "INSERT INTO vals VALUES('" + root + "', '" + name + "', " + rest + ");";
    };
    auto fillers = [&](const std::string& prefix) {
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
               "INSERT INTO vals SELECT '" +
               root + "', '" + prefix + "' || i, 1, printf('%.300c', 'f') FROM n;";
    };
    testing::Sqlite(store,
                    "PRAGMA journal_mode=WAL;"
                    "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
                    "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
                    "COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));"
                    "INSERT INTO keys VALUES('Software'),('Software\\Tolvik soft'),('" +
                        root + "');" + value("ChangeType", "4, 0") + fillers("Before") +
                        value("IntervalValue", "4, 7") + value("Marker", "1, 'MARKER'") +
                        value("Filter", "4, 2") + fillers("After"));
    std::string bytes = ReadBytes(store);
    const std::size_t page = std::stoul(testing::Sqlite(store, "PRAGMA page_size"));
    const std::size_t at = bytes.find("MARKER");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GT(at / page, 0u);
    bytes[at / page * page] = '\x42';  // no b-tree page type
    WriteBytes(store, bytes);
}

TEST(SettingsLoad, AStoreThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        int changeType;  // what the load still finds
    };
    const Case cases[] = {
        {"damaged page", BreakPageOfFilter, 0},
        {"not a database",
         [](const std::filesystem::path& store) { WriteBytes(store, std::string(8192, 'x')); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.make(rig.store);
        WriteBytes(rig.List(false), "/p/a.jpg\r\n/p/b.jpg\r\n");
        const std::string store = ReadBytes(rig.store);
        TSettingsState s;
        EXPECT_THROW(LoadSettings(rig.access, rig.places, s), StoreError);
        EXPECT_EQ(s.changeType, c.changeType);
        EXPECT_EQ(s.wallpapers.size(), 2u);  // the list is a file of its own
        // The defaults shown for what could not be read replace nothing, and the list
        // stays with the "Count" the store holds.
        s.wallpapers.pop_back();
        try {
            SaveSettings(rig.access, rig.places, s);
            ADD_FAILURE() << "the save went through";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("nothing was saved"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(ReadBytes(rig.store) == store) << "the store was written";
        EXPECT_EQ(ReadBytes(rig.List(false)), "/p/a.jpg\r\n/p/b.jpg\r\n");
        EXPECT_FALSE(std::filesystem::exists(rig.List(true)));
    }
}

TEST(SettingsLoad, ListRowsFromTheLinesAsTheyAre) {
    Rig rig;
    WriteBytes(rig.List(false), "/p/a.jpg\r\n/p/sub/b.png\n\r/c.jpg\rname only");
    TSettingsState s;
    LoadSettings(rig.access, rig.places, s);
    ASSERT_EQ(s.wallpapers.size(), 5u);
    EXPECT_EQ(s.wallpapers[0].Path, "/p/");
    EXPECT_EQ(s.wallpapers[0].FileName, "a.jpg");
    EXPECT_EQ(s.wallpapers[1].Path, "/p/sub/");
    EXPECT_EQ(s.wallpapers[2].FullName(), "");  // the empty line between LF and CR
    EXPECT_EQ(s.wallpapers[3].Path, "/");
    EXPECT_EQ(s.wallpapers[4].Path, "");
    EXPECT_EQ(s.wallpapers[4].FileName, "name only");
    for (const TFileInfo& row : s.wallpapers) {
        EXPECT_FALSE(row.Examined);
        EXPECT_EQ(row.Size, -1);
    }
    // A last line with or without its line end gives the same rows.
    Rig other;
    WriteBytes(other.List(false), "/p/a.jpg\r\n/p/sub/b.png\n\r/c.jpg\rname only\r\n");
    TSettingsState t;
    LoadSettings(other.access, other.places, t);
    EXPECT_EQ(t.wallpapers, s.wallpapers);
}

TEST(SettingsSave, ExaminedMissingOrUnreadableRowsAreDroppedOthersKept) {
    Rig rig;
    TSettingsState s;
    auto row = [](const std::string& full, bool examined, bool exists) {
        TFileInfo r = TFileInfo::FromFullName(full);
        r.Examined = examined;
        r.Exists = exists;
        return r;
    };
    s.changeType = 0;
    s.wallpapers = {row("/p/never shown.jpg", false, false), row("/p/missing.jpg", true, false),
                    row("/p/here.jpg", true, true), row("/p/notes.txt", true, true),
                    row("/p/notes never shown.txt", false, false)};
    SaveSettings(rig.access, rig.places, s);
    EXPECT_EQ(ReadBytes(rig.List(false)),
              "/p/never shown.jpg\r\n/p/here.jpg\r\n/p/notes never shown.txt\r\n");
    EXPECT_EQ(*rig.Value("", "Count")->dword, 3);
    // Not the random order: the shuffled file is neither written nor removed.
    EXPECT_FALSE(std::filesystem::exists(rig.List(true)));
}

TEST(SettingsSave, RandomOrderShufflesWithTwiceCountPlusOneExchanges) {
    Rig rig;
    std::size_t draws = 0;
    std::mt19937_64 generator(7);
    rig.places.draw = [&](std::size_t bound) {
        ++draws;
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(generator);
    };
    TSettingsState s;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back("/p/" + std::to_string(i) + ".jpg");
        s.wallpapers.push_back(TFileInfo::FromFullName(names.back()));
    }
    SaveSettings(rig.access, rig.places, s);
    EXPECT_EQ(draws, 2u * (2 * 20 + 1));
    std::vector<std::string> shuffled = SplitEditorLines(ReadBytes(rig.List(true)));
    EXPECT_NE(shuffled, names);
    std::sort(shuffled.begin(), shuffled.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shuffled, sorted);
    EXPECT_EQ(SplitEditorLines(ReadBytes(rig.List(false))), names);
}

TEST(SettingsSave, AListFileThatCannotBeWrittenStopsTheSave) {
    Rig rig;
    std::filesystem::create_directories(rig.List(false));  // a folder where the file belongs
    TSettingsState s;
    s.corePriority = 3;
    EXPECT_ANY_THROW(SaveSettings(rig.access, rig.places, s));
    EXPECT_TRUE(rig.Value("", "TaskBarSize").has_value());    // before the list
    EXPECT_FALSE(rig.Value("", "CorePriority").has_value());  // after it
}

TEST(SettingsLoad, SoundFileAutoStartApplicationsAndPreview) {
    Rig rig;
    const auto sound = rig.folder.Write("ring.wav", "RIFF");
    rig.access.WriteSettingString("", "SoundFile", sound.string());
    rig.access.WriteSettingString("", "Applications", "/usr/bin/a\r\n\r\n/opt/b c/d\r\n");
    rig.access.WriteSettingInteger("", "PreviewScale", 29);
    rig.access.WriteSettingInteger("", "ScaleMode", 2);
    rig.access.WriteSettingInteger("", "BitmapAlign", 9);  // unknown: the built-in centre stays
    rig.access.WriteSettingInteger("", "StretchFilter", 6);
    rig.access.WriteSettingInteger("", "PreviewBackColor", 2);
    rig.autoStart[rig.places.engineCommand] = true;
    TSettingsState s;
    LoadSettings(rig.access, rig.places, s);
    EXPECT_EQ(s.soundFile, sound.string());
    EXPECT_TRUE(s.autoStartup);
    ASSERT_EQ(s.applications.size(), 3u);
    EXPECT_EQ(s.applications[1].FullName(), "");
    EXPECT_EQ(s.applications[2].FileName, "d");
    EXPECT_DOUBLE_EQ(s.previewScale, 0.29);
    EXPECT_EQ(s.scaleMode, 2);
    EXPECT_EQ(s.bitmapAlign, 1);
    EXPECT_EQ(s.stretchFilter, 6);
    EXPECT_EQ(s.previewBackColor, 2);

    s.autoStartup = true;
    SaveSettings(rig.access, rig.places, s);
    EXPECT_EQ(*rig.Value("", "PreviewScale")->dword, 29);
    EXPECT_EQ(*rig.Value("", "BitmapAlign")->dword, 1);
    EXPECT_EQ(rig.Value("", "Applications")->text, "/usr/bin/a\r\n\r\n/opt/b c/d\r\n");
    EXPECT_EQ(rig.autoStartCalls.back(), platform::AutoStartMode::Write);
    // A NUL in a damaged value (written by another tool) loses its own row, not the rows after.
    rig.Sql(
        "UPDATE vals SET data = X'2F612F620D0A2F6F00700D0A2F632F64' WHERE name = 'Applications'");
    TSettingsState damaged;
    LoadSettings(rig.access, rig.places, damaged);
    ASSERT_EQ(damaged.applications.size(), 3u);
    SaveSettings(rig.access, rig.places, damaged);
    EXPECT_EQ(rig.Value("", "Applications")->text, "/a/b\r\n/c/d\r\n");
    EXPECT_EQ(*rig.Value("", "AutoStartup")->dword, 1);

    // A sound file that is gone loads as an empty edit and is saved empty.
    std::filesystem::remove(sound);
    TSettingsState t;
    LoadSettings(rig.access, rig.places, t);
    EXPECT_EQ(t.soundFile, "");

    // The scale the popup's spin item can set, 5 to 500 %; any other keeps the built-in
    // 100 % (a huge one would size the drawn picture past what an int holds).
    for (const auto& [stored, scale] :
         {std::pair{5, 0.05}, std::pair{500, 5.0}, std::pair{4, 1.0}, std::pair{501, 1.0},
          std::pair{0, 1.0}, std::pair{-50, 1.0}, std::pair{2147483647, 1.0}}) {
        rig.access.WriteSettingInteger("", "PreviewScale", stored);
        TSettingsState u;
        LoadSettings(rig.access, rig.places, u);
        EXPECT_DOUBLE_EQ(u.previewScale, scale) << stored;
    }
}

TEST(SettingsLoad, ShortCutsStoredZeroRemoveTheBuiltInOne) {
    Rig rig;
    rig.access.WriteSettingInteger("ShortCuts", PrimaryShortCutName(7), 0);
    rig.access.WriteSettingInteger("ShortCuts", SecondaryShortCutName(7), 0x4041);
    rig.access.WriteSettingInteger("ShortCuts", PrimaryShortCutName(8), 0x12345);  // not 16 bits
    TSettingsState s;
    LoadSettings(rig.access, rig.places, s);
    EXPECT_EQ(s.shortCuts[7].primary, 0);
    EXPECT_EQ(s.shortCuts[7].secondary, 0x4041);
    EXPECT_EQ(s.shortCuts[8].primary, 0);
    EXPECT_EQ(s.shortCuts[9].primary, 32833);  // missing: built in
}

TEST(SettingsLoad, ShortCutsBeyondSixteenBitsAreNoneAndSavedSo) {
    Rig rig;
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {-1, 0}, {0x7FFFFFFF, 0}, {0x10000, 0}, {0xFFFF, 0xFFFF}, {0xC057, 0xC057}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rig.access.WriteSettingInteger("ShortCuts", SecondaryShortCutName(static_cast<int>(i)),
                                       cases[i].first);
    }
    TSettingsState s;
    LoadSettings(rig.access, rig.places, s);
    SaveSettings(rig.access, rig.places, s);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(s.shortCuts[i].secondary, cases[i].second) << cases[i].first;
        EXPECT_EQ(rig.Value("ShortCuts", SecondaryShortCutName(static_cast<int>(i)))->dword,
                  cases[i].second)
            << cases[i].first;
    }
}

TEST(SettingsPanel, DockedFloatingAndUnknownDock) {
    Rig rig;
    TPanelPlacement floating;
    floating.dock = "None";
    floating.floatingLeft = 300;
    floating.floatingTop = 200;
    floating.floatingWidth = 250;
    floating.floatingHeight = 180;
    SavePanelPlacement(rig.access, "TMain", "PanelPreview", floating);
    TPanelPlacement back;
    LoadPanelPlacement(rig.access, "TMain", "PanelPreview", back);
    EXPECT_EQ(back.dock, "None");
    EXPECT_EQ(back.floatingLeft, 300);
    EXPECT_EQ(back.floatingHeight, 180);
    // A dock that no longer exists leaves the panel where the design put it.
    rig.access.WriteSettingString("Positions", "TMain - PanelPreview - Dock", "DockLeft");
    rig.access.WriteSettingInteger("Positions", "TMain - PanelPreview - Width", 999);
    TPanelPlacement design;
    LoadPanelPlacement(rig.access, "TMain", "PanelPreview", design);
    EXPECT_EQ(design, TPanelPlacement());
}

TEST(SettingsSave, AListFolderThatCannotBeMadeIsReportedAndLeftAlone) {
    Rig rig;
    WriteBytes(rig.List(false), "/p/a.jpg\r\n");
    rig.places.listFolderError =
        std::make_exception_ptr(std::runtime_error("cannot create folder"));
    TSettingsState s;
    s.changeType = 0;
    rig.access.WriteSettingInteger("", "ChangeType", 1);
    EXPECT_THROW(LoadSettings(rig.access, rig.places, s), std::runtime_error);
    EXPECT_EQ(s.changeType, 1);  // everything else is read
    EXPECT_TRUE(s.wallpapers.empty());
    s.wallpapers = RowsOfLines({"/p/new.jpg"});
    SaveSettings(rig.access, rig.places, s);
    EXPECT_EQ(ReadBytes(rig.List(false)), "/p/a.jpg\r\n");
    EXPECT_FALSE(std::filesystem::exists(rig.List(true)));
    EXPECT_FALSE(rig.Value("", "Count").has_value());
    EXPECT_TRUE(rig.Value("", "ShowBaloons").has_value());
}

TEST(SettingsSave, AListFileThatCouldNotBeReadIsNotReplaced) {
    const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
        // Larger than any list the programs read: sparse, so it takes no room.
        {"too big",
         [](const std::filesystem::path& list) {
             WriteBytes(list, "/p/a.jpg\r\n");
             std::filesystem::resize_file(list, std::uintmax_t(300) << 20);
         }},
        {"a link to a drive not mounted",
         [](const std::filesystem::path& list) {
             std::filesystem::create_symlink("/media/not-mounted/tester.lst", list);
         }},
        {"a folder",
         [](const std::filesystem::path& list) { std::filesystem::create_directory(list); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        Rig rig;
        make(rig.List(false));
        const auto before = std::filesystem::symlink_status(rig.List(false)).type();
        TSettingsState s;
        EXPECT_THROW(LoadSettings(rig.access, rig.places, s), std::system_error);
        EXPECT_TRUE(s.wallpaperListUnreadable);
        EXPECT_TRUE(s.wallpapers.empty());
        SaveSettings(rig.access, rig.places, s);
        EXPECT_EQ(std::filesystem::symlink_status(rig.List(false)).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(rig.List(false)), std::uintmax_t(300) << 20);
        }
        EXPECT_FALSE(rig.Value("", "Count").has_value());
        EXPECT_TRUE(rig.Value("", "PreviewScale").has_value());  // the rest is saved
        EXPECT_TRUE(rig.Value("", "ShowBaloons").has_value());
    }
}

}  // namespace
}  // namespace kestrine::settings
