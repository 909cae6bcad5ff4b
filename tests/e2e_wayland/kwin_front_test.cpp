// The guard on a real headless KDE Plasma under Wayland: KWin tells the engine
// which window is in front through a script, so a listed native Qt window
// holds back the change, and the same window not listed lets it through.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/e2e_engine/harness.h"
#include "tests/support/kde_session.h"
#include "tests/support/screen_difference.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kGuarded = 3;  // kestrinectl's status for a change not made

TEST(KWinFront, AListedNativeWindowInFrontHoldsBackTheChangeAndUnlistedItDoesNot) {
    for (const char* tool : {"/usr/bin/kwin_wayland", "/usr/bin/plasmashell", "/usr/bin/qdbus"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (std::string_view(QT_WINDOW).empty()) GTEST_SKIP() << "built without Qt's widgets";
    const std::string window = fs::canonical(QT_WINDOW).string();
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"64x48:xc:red:png", "64x48:xc:blue:png"});
    box.setInteger("ChangeOnStartup", 0);
    box.setString("Applications", "/usr/bin/other\r\n" + window + "\r\n");
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    KdeSession kde(box.root);
    ASSERT_TRUE(kde.ready()) << kde.log();

    Process front(kde.as({window}), box.root + "/window");
    Process engine(kde.as({box.engine()}), box.root + "/engine");
    auto next = [&] {
        std::string out;
        const int status = runToEnd(kde.as({box.ctl(), "next"}), &out, 20s);
        return std::make_pair(status, out);
    };
    // The window takes the front once KWin has mapped it.
    std::pair<int, std::string> answer;
    EXPECT_TRUE(eventually([&] { return (answer = next()).first == kGuarded; }, 30s))
        << answer.first << " " << answer.second << "\n"
        << engine.errors() << front.errors();
    const std::string log = box.readFile(box.dataFolder + "Kestrine.log");
    const std::string tail = " - Wallpaper change skipped: \"" + window + "\" is in front\r\n";
    EXPECT_TRUE(log.size() >= tail.size() && log.substr(log.size() - tail.size()) == tail) << log;
    EXPECT_FALSE(box.string("Current").has_value());

    box.setString("Applications", "/usr/bin/other\r\n");
    ASSERT_EQ(runToEnd(kde.as({box.ctl(), "reload"}), nullptr, 20s), 0);
    answer = next();
    EXPECT_EQ(answer.first, 0) << answer.second << engine.errors();
    EXPECT_TRUE(box.string("Current").has_value()) << engine.errors();

    // Between questions nothing runs: KWin is asked at a change only.
    EXPECT_LE(CpuTicksInTwoSeconds(engine.pid()), 1) << "CPU ticks of the idle engine in 2 s";

    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
    // Each question unloads its script again.
    std::string loaded;
    runToEnd(kde.as({"qdbus", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded",
                     "kestrine-front"}),
             &loaded, 20s);
    EXPECT_EQ(loaded, "false\n");
    front.signal(SIGTERM);
}

// The desktop's binding dialog came with version 2 of the portal; the settings
// window in this session offers it only then (xdg-desktop-portal 1.16 is 1).
TEST(KdePortalDialog, TheSettingsWindowOffersTheDesktopsDialogOnlyWhereThePortalHasIt) {
    for (const char* tool : {"/usr/bin/kwin_wayland", "/usr/bin/plasmashell", "/usr/bin/qdbus",
                             "/usr/libexec/xdg-desktop-portal"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (std::string(SETTINGS_APP_TESTS).empty()) GTEST_SKIP() << "no settings window to build";
    Sandbox box;
    const std::vector<std::string> pictures = box.makePictures({"64x48:xc:red:png"});
    box.setInteger("ChangeOnStartup", 0);
    box.setString("NextWallShortCut", "49230");  // Ctrl+Alt+N
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    KdeSession kde(box.root);
    ASSERT_TRUE(kde.ready()) << kde.log();
    Process engine(kde.as({box.engine()}), box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return !kde.desktopHotKeys().empty(); }, 30s)) << engine.errors();

    std::string version;
    ASSERT_EQ(
        runToEnd(kde.as({"qdbus", "org.freedesktop.portal.Desktop",
                         "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties.Get",
                         "org.freedesktop.portal.GlobalShortcuts", "version"}),
                 &version, 20s),
        0);
    const bool hasDialog = std::stoi(version) >= 2;
    std::string out;
    const int status = runToEnd(
        kde.as({"env", "QT_QPA_PLATFORM=offscreen",
                std::string("KESTRINE_EXPECT_DIALOG_BUTTON=") + (hasDialog ? "1" : "0"),
                SETTINGS_APP_TESTS,
                "--gtest_filter=MainWindow.TheSessionsOwnPortalDecidesTheBindingDialogButton"}),
        &out, 60s);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

}  // namespace
}  // namespace kestrine::e2e
