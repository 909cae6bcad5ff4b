// The engine's hot keys on a real headless KDE Plasma (KWin, plasmashell and
// the desktop portal, as a user has them): the stored Ctrl+Alt+N is bound
// through the portal, a key chord injected into KWin changes the wallpaper,
// and on a later start the binding the desktop kept wins over a new wish and
// is what the engine reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/list_files.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/kde_session.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ctrl + Alt + N and Ctrl + Alt + J as stored; their evdev codes for KWin.
constexpr const char* kCtrlAltN = "49230";
constexpr const char* kCtrlAltJ = "49226";
const std::vector<std::string> kPressCtrlAltN = {"29", "56", "49"};

TEST(KdePortal, AHotKeyBoundThroughThePortalChangesTheWallpaperAndTheKeptBindingWins) {
    for (const char* tool : {"/usr/bin/kwin_wayland", "/usr/bin/plasmashell", "/usr/bin/qdbus",
                             "/usr/libexec/xdg-desktop-portal"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (std::string(KWIN_KEY).empty()) GTEST_SKIP() << "no fake-input protocol to build from";

    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"64x48:xc:red:png", "64x48:xc:blue:png"});
    box.setInteger("ChangeOnStartup", 0);
    box.setString("NextWallShortCut", kCtrlAltN);
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    KdeSession kde(box.root);
    ASSERT_TRUE(kde.ready()) << kde.log();

    // The first start binds what is stored; the second asks for Ctrl+Alt+J
    // and gets the Ctrl+Alt+N the desktop kept. Each press is "next": from the
    // first picture of the list to the second, then round to the first.
    const struct {
        const char* stored;
        std::size_t shows;
    } runs[] = {{kCtrlAltN, 1}, {kCtrlAltJ, 0}};
    for (const auto& run : runs) {
        box.setString("NextWallShortCut", run.stored);
        Process engine(kde.as({box.engine()}), box.root + "/engine");
        ASSERT_TRUE(eventually(
            [&] { return kde.desktopHotKeys().find("next=Ctrl+Alt+N\n") != std::string::npos; },
            30s))
            << "told: " << kde.desktopHotKeys() << "\n"
            << engine.errors();
        ASSERT_EQ(runToEnd(kde.as([&] {
                      std::vector<std::string> press{KWIN_KEY};
                      press.insert(press.end(), kPressCtrlAltN.begin(), kPressCtrlAltN.end());
                      return press;
                  }()),
                           nullptr, 20s),
                  0);
        EXPECT_TRUE(eventually([&] { return box.string("Current") == pictures[run.shows]; }, 20s))
            << "stored " << run.stored << ", Current " << box.string("Current").value_or("(none)")
            << "\n"
            << engine.errors();
        engine.signal(SIGTERM);
        EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
        // What the desktop bound is no longer told once the engine is gone.
        EXPECT_EQ(kde.desktopHotKeys(), "");
    }
}

}  // namespace
}  // namespace kestrine::e2e
