// What the settings window writes back of values it read: bytes of file names, values
// it never showed, values it cannot show.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "common/list_files.h"
#include "common/settings_schema.h"
#include "common/text1251.h"
#include "settings/app/error_dialog.h"
#include "settings/app/page_wallpapers.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/view_theme.h"
#include "settings/services/exception_info.h"
#include "settings/services/language_service.h"
#include "tests/settings_app/rig.h"

namespace kestrine::settings::test {
namespace {

// Reads the raw value from the rig's store under the settings key, so a check sees what the window
// wrote and not what a typed getter makes of it.
std::optional<StoredValue> Stored(WindowRig& rig, std::string_view subkey, std::string_view name) {
    return rig.access.store().QueryValue(SettingAccess::SettingKeyPath(subkey), name);
}

TEST(StoredValues, FileNameBytesSurviveTheDisplayString) {
    const std::string names[] = {
        "/p/plain.wav",
        "/p/\xC3\xBCnicode \xF0\x9F\x8E\xB5.wav",  // valid UTF-8, 2- and 4-byte sequences
        "/p/latin1-\xE9t\xE9.wav",
        "/p/cp1251-\xCF\xF0\xE8\xE2\xE5\xF2.wav",
        "/p/cut-\xE2\x82",            // a sequence cut short by the end
        "/p/overlong-\xC0\xAF",       // "/" in two bytes
        "/p/surrogate-\xED\xB3\xA9",  // U+DCE9 in UTF-8, which no file name decodes to
        "/p/\xFF\xFE\x80",
    };
    // The names mix valid UTF-8 with byte runs no strict decoder accepts. A conversion that put a
    // replacement character for a bad byte would lose which byte it was and fail here.
    for (const std::string& name : names) {
        EXPECT_EQ(ToFileBytes(FromFileBytes(name)), name);
    }
    // The round trip alone would also pass if valid UTF-8 were carried as escaped bytes. These two
    // checks pin that C3 BC becomes the one character U+00FC, and that it turns back into the same
    // two bytes.
    EXPECT_EQ(FromFileBytes("/p/\xC3\xBC"), QStringLiteral("/p/\u00FC"));
    EXPECT_EQ(ToFileBytes(QStringLiteral("/p/\u00FC")), "/p/\xC3\xBC");
}

// A UTF-8 language file's texts, and the names a message is filled with, reach the
// window whole, in any script.
TEST(StoredValues, MessagesOfAUtf8LanguageKeepEveryScript) {
    LanguageTable table;
    // The text starts with the UTF-8 byte order mark EF BB BF. Both entries hold characters
    // outside code page 1251, so a detour through that page would damage them.
    table.LoadBytes(
        "\xEF\xBB\xBF"
        "ShortCutAlreadyAssigned=Die Tastenkombination %s geh\xC3\xB6rt schon zu "
        "\xE2\x80\x9E%s\xE2\x80\x9C\r\n"
        "Main.ActNextWall.Caption="
        "\xE4\xB8\x8B\xE4\xB8\x80\xE5\xBC\xA0\xE5\xA3\x81\xE7\xBA\xB8\r\n");
    // QText and QFormat take no table argument; they read the one set here. The test ends by
    // setting an empty table, so that these texts do not reach the tests that run after it.
    SetLanguages(std::move(table));
    EXPECT_EQ(QText("Main.ActNextWall.Caption").toStdString(), "下一张壁纸");
    // The two %s are filled in order. The arguments bring their own non-1251 text, including an
    // emoji that takes four bytes in UTF-8 and two units in a QString.
    EXPECT_EQ(QFormat("ShortCutAlreadyAssigned",
                      {QString::fromUtf8("Ctrl+Ä"), QString::fromUtf8("下一张 \xF0\x9F\x98\x80")})
                  .toStdString(),
              "Die Tastenkombination Ctrl+Ä gehört schon zu „下一张 😀“");
    // Cyrillic stays plain 1251, as the programs have always held it.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("Обои")), "\xCE\xE1\xEE\xE8");
    SetLanguages(LanguageTable());
}

TEST(StoredValues, NamesThatAreNotUtf8AreSavedAsTheirBytes) {
    UseLanguage("English.lng");
    WindowRig rig;
    const std::string sound = rig.folder.Write("son\xE9.wav", "RIFF").string();
    // The picture is only named in the list and never created, while the sound file above does
    // exist on disk. In both names the high bytes do not form valid UTF-8.
    const std::string picture = (rig.folder / "lists").string() + "/\xCF\xE8\xF1.jpg";
    // The literal is split because "d" is a hex digit: written in one piece, \xE9d would be read
    // as a single, too large escape.
    const std::string program =
        "/usr/bin/\xE9"
        "dit";
    rig.access.WriteSettingBool("", "PlaySound", true);
    rig.access.WriteSettingString("", "SoundFile", sound);
    rig.access.WriteSettingString("", "Applications", program + "\r\n");
    std::filesystem::create_directories(rig.folder / "lists");
    testing::WriteBytes(ListFilePath(rig.folder / "lists", "tester", false), picture + "\r\n");
    TMain& w = rig.Open();
    // Nothing is edited before closing, so the comparisons below cover the plain path from reading
    // the values to writing them back on close.
    w.close();
    EXPECT_EQ(Stored(rig, "", "SoundFile")->text, sound);
    EXPECT_EQ(Stored(rig, "", "Applications")->text, program + "\r\n");
    EXPECT_EQ(testing::ReadBytes(ListFilePath(rig.folder / "lists", "tester", false)),
              picture + "\r\n");
}

TEST(StoredValues, ADataFolderThatCannotBeMadeIsAnErrorOfTheLoad) {
    App();
    kestrine::testing::TempFolder folder;
    // A regular file stands where the data folder's parent should be, so creating a folder beneath
    // it fails whatever rights the test runs with.
    const std::string blocker = folder.Write("not-a-folder", "x").string();
    const char* before = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    std::optional<TMainEnvironment> env;
    EXPECT_NO_THROW(env.emplace(TMainEnvironment::ForProgram("/opt/k/")));
    // The variable is restored before the ASSERT below, which leaves the test at once on failure
    // and would otherwise leave the changed value to later tests.
    if (before) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(env);
    // The failure is carried in the environment instead of thrown. The folder path is still the
    // one that was wanted, and the blocking file has not been replaced.
    EXPECT_TRUE(env->places.listFolderError);
    EXPECT_EQ(env->places.listFolder, blocker + "/kestrine/");
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
}

// A store that cannot be read, or a minimised window: it still opens in the default
// look, centred or at its stored place.
TEST(StoredValues, WindowPlaceAndLookWithoutAReadableStore) {
    UseLanguage("English.lng");
    App();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        const char* what;
        bool garbage;
        std::int32_t windowState;
        QPoint want;
    };
    // The centred position depends on the frame size, known only once the window is open, so -4444
    // marks that case and is swapped for the computed point.
    const Case cases[] = {
        {"store not a database", true, 0, {-4444, -4444}},  // centred
        {"stored minimised", false, 1, {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRig rig;
        if (c.garbage) {
            testing::WriteBytes(rig.folder / "registry.sqlite3", std::string(4096, 'x'));
        } else {
            rig.access.WriteSettingInteger("Positions", "TMain - Left", 40);
            rig.access.WriteSettingInteger("Positions", "TMain - Top", 30);
            rig.access.WriteSettingInteger("Positions", "TMain - Window State", c.windowState);
        }
        int errors = 0;
        // The handler holds a reference to this pass's counter, so it has to be removed before the
        // counter goes out of scope at the end of the loop body.
        CollectErrors([&](const std::exception_ptr&) { ++errors; });
        TMain& w = rig.Open();
        w.show();
        EXPECT_EQ(CurrentLook().theme, QStringLiteral("Office2003"));
        // Leaves the minimised state first, so that the size and position read next belong to the
        // normal window.
        w.setWindowState(Qt::WindowNoState);
        const QSize frame = w.frameGeometry().size();
        const QPoint centred((screen.width() - frame.width()) / 2,
                             (screen.height() - frame.height()) / 2);
        EXPECT_EQ(w.pos(), c.want.x() == -4444 ? centred : c.want);
        w.close();  // says, as the save must, that nothing was saved
        CollectErrors(nullptr);
        // The unreadable store must report at least one error, and the readable one none.
        EXPECT_EQ(errors > 0, c.garbage);
    }
}

TEST(StoredValues, StoreErrorsAreDescribedInTheWindowsLanguage) {
    const std::string key = "Software\\Tolvik soft\\Kestrine";
    // The third argument is the type found and the fourth the type expected. In the second error
    // they are equal, so its message has to name the REAL data instead.
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(WritesRefusedError("file is not a database")),
        std::make_exception_ptr(WrongTypeError(key, "StayOnTop", kRegDword, kRegDword, "REAL")),
        std::make_exception_ptr(WrongTypeError(key, "SoundFile", kRegDword, kRegSz)),
    };
    // "nothing was saved" in Russian, in UTF-8.
    const char* const nothingSaved =
        "\xD0\xBD\xD0\xB8\xD1\x87\xD0\xB5\xD0\xB3\xD0\xBE \xD0\xBD\xD0\xB5 "
        "\xD1\x81\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xBE";
    // Entry i belongs to errors[i]. The last two look for the quoted value name, which stays the
    // same in a translated message.
    const char* russian[] = {
        nothingSaved,
        "\"StayOnTop\"",
        "\"SoundFile\"",
    };
    UseLanguage("Russian.lng");
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        // The message comes in code page 1251 and is converted first, because the texts searched
        // for are UTF-8.
        const std::string text = Cp1251ToUtf8(DescribeException(errors[i]).message);
        EXPECT_EQ(text.find("stored as"), std::string::npos) << text;
        EXPECT_EQ(text.find("nothing was saved"), std::string::npos) << text;
        EXPECT_NE(text.find(russian[i]), std::string::npos) << text;
    }
    // The same exception objects are described again. Their text follows the language set at the
    // time of the call, not the one in force when they were made.
    UseLanguage("English.lng");
    EXPECT_EQ(DescribeException(errors[1]).message,
              "value \"StayOnTop\" of key \"" + key +
                  "\" is stored as REG_DWORD holding REAL data, not a 32-bit number");
    EXPECT_EQ(DescribeException(errors[2]).message,
              "value \"SoundFile\" of key \"" + key + "\" is stored as REG_DWORD, not as REG_SZ");
    EXPECT_EQ(DescribeException(errors[0]).className, "WritesRefusedError");
}

// Choices outside their boxes show no item and are written back as -1, the save order's
// "no selection"; the window neither fails nor picks an item for them.
TEST(StoredValues, ChoicesOutsideTheirBoxesSaveMinusOne) {
    UseLanguage("English.lng");
    WindowRig rig;
    // The values lie on both sides of the valid range: -3 is below the first item, 12 is past the
    // last, and -1 must come back unchanged.
    const std::pair<const char*, std::int32_t> stored[] = {
        {"Filter", -3},      {"SmallViewType", 12},   {"ChangeType", 7}, {"LargeViewType", 9},
        {"IntervalType", 3}, {"TrayClickAction", -1}, {"UIPriority", 12}};
    for (const auto& [name, value] : stored) rig.access.WriteSettingInteger("", name, value);
    TMain& w = rig.Open();
    w.show();
    // Both pages are visited before closing, so the result also holds once their controls have
    // been shown.
    w.Action(ActSettingsList)->trigger();
    w.Action(ActSettingsWall)->trigger();
    w.close();
    for (const auto& [name, value] : stored) {
        EXPECT_EQ(Stored(rig, "", name)->dword, -1) << name << " stored as " << value;
    }
}

// Never shown, the panel saves what it read; beyond what it can show, as fitted.
TEST(StoredValues, PreviewPanelNeverShownKeepsItsStoredPlace) {
    UseLanguage("English.lng");
    App();
    // The expected limit is the available area, which leaves out space reserved by the desktop,
    // and not the full screen geometry.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    constexpr std::int32_t kHuge = 0x7FFFFFFF;
    struct Case {
        const char* what;
        const char* dock;
        QRect stored, want;
    };
    // A size that is too small grows to 150x120 and keeps its place at 10,20. The oversized one
    // shrinks to the available area and moves to 0,0.
    const Case cases[] = {
        {"docked", "DockRight", {0, 0, 333, 444}, {0, 0, 333, 444}},
        {"floating", "None", {10, 20, 200, 180}, {10, 20, 200, 180}},
        {"floating, smaller than the panel can be", "None", {10, 20, 100, 90}, {10, 20, 150, 120}},
        {"floating, larger than the screen",
         "None",
         {kHuge, 5, kHuge, kHuge},
         {0, 0, screen.width(), screen.height()}},
    };
    for (const bool visited : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (visited ? ", list page shown" : ""));
            WindowRig rig;
            const std::string prefix = "TMain - PanelPreview - ";
            rig.access.WriteSettingString("Positions", prefix + "Dock", c.dock);
            rig.access.WriteSettingInteger("Positions", prefix + "Left", c.stored.x());
            rig.access.WriteSettingInteger("Positions", prefix + "Top", c.stored.y());
            rig.access.WriteSettingInteger("Positions", prefix + "Width", c.stored.width());
            rig.access.WriteSettingInteger("Positions", prefix + "Height", c.stored.height());
            TMain& w = rig.Open();
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            // Unvisited, the size to be saved is the fitted one from the table. Once the page is
            // shown the layout decides, so the panel's actual size replaces it.
            QSize shown = c.want.size();
            if (visited) {
                w.Action(ActSettingsList)->trigger();
                QDockWidget* panel = w.pageWallpapers()->PanelPreview;
                // Waits up to two seconds, since the size read next means something only after the
                // panel has been laid out and shown.
                ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 2000));
                shown = panel->size();
                // Leaves the list page before closing, so the save has to use the panel's last
                // size although its page is no longer the current one.
                w.Action(ActSettingsWall)->trigger();
            }
            w.close();
            EXPECT_EQ(Stored(rig, "Positions", prefix + "Width")->dword, shown.width());
            EXPECT_EQ(Stored(rig, "Positions", prefix + "Height")->dword, shown.height());
            // Left and top are compared only for a panel that was never shown; after a visit the
            // test makes no claim about its place.
            if (!visited) {
                EXPECT_EQ(Stored(rig, "Positions", prefix + "Left")->dword, c.want.x());
                EXPECT_EQ(Stored(rig, "Positions", prefix + "Top")->dword, c.want.y());
            }
        }
    }
}

}  // namespace
}  // namespace kestrine::settings::test
