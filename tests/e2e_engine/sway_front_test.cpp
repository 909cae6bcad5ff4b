// The application in front on a real headless sway: a native Wayland window
// and an XWayland one are both named, through sway's IPC.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/list_files.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/sway_session.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One output; XWayland starts with its first client.
class FrontSession : public SwaySession {
  public:
    FrontSession() : SwaySession("xwayland enable\n", 1) {}
    ~FrontSession() override {
        if (ready()) {
            for (const char* which : {"[app_id=foot] kill", "[shell=xwayland] kill"}) {
                swaymsg(which);
            }
        }
    }
    FrontSession(const FrontSession&) = delete;
    FrontSession& operator=(const FrontSession&) = delete;

    // What the engine's seam finds in front, run inside the session.
    std::string front() const {
        std::string out;
        runToEnd(as({FRONT_PATH}), &out, 10s);
        return out;
    }
};

TEST(SwayFront, NativeAndXWaylandWindowsInFrontAreNamed) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/foot", "/usr/bin/Xwayland"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    FrontSession sway;
    ASSERT_TRUE(sway.ready()) << sway.log();
    EXPECT_EQ(sway.front(), "\ntold\n") << "nothing in front yet";

    const std::string foot = fs::canonical("/usr/bin/foot").string();
    // nobody's login shell would end at once: foot runs a command that stays.
    ASSERT_EQ(sway.swaymsg("exec foot sleep 300"), 0);
    std::string seen;
    EXPECT_TRUE(eventually([&] { return (seen = sway.front()) == foot + "\ntold\n"; }, 20s))
        << seen << sway.ask("get_tree");

    const std::string xeyes = fs::canonical("/usr/bin/xeyes").string();
    ASSERT_EQ(sway.swaymsg("exec xeyes"), 0);
    EXPECT_TRUE(eventually(
        [&] {
            sway.swaymsg("[shell=xwayland] focus");
            return (seen = sway.front()) == xeyes + "\ntold\n";
        },
        20s))
        << seen << sway.ask("get_tree");
}

// The engine itself in that session: with foot in front and listed, the
// change is skipped and logged; nothing it can tell in front blocks an empty row.
TEST(SwayFront, EngineSkipsTheChangeWhileAListedWaylandWindowIsInFront) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/foot"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    Sandbox box;
    box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    const std::string foot = fs::canonical("/usr/bin/foot").string();
    box.setString("Applications", "/usr/bin/other\r\n\r\n" + foot + "\r\n");
    if (geteuid() == 0) {
        // The engine runs as the session's user, in that user's home, with
        // the list files that user's name gives.
        const std::string mine = LogonName() + ".";
        const passwd* user = getpwuid(kSessionUser);
        ASSERT_TRUE(user);
        for (const auto& e : fs::directory_iterator(box.dataFolder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(mine, 0) == 0) {
                fs::rename(e.path(),
                           box.dataFolder + user->pw_name + "." + name.substr(mine.size()));
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));

    FrontSession sway;
    ASSERT_TRUE(sway.ready()) << sway.log();
    ASSERT_EQ(sway.swaymsg("exec foot sleep 300"), 0);
    std::string seen;
    ASSERT_TRUE(eventually([&] { return (seen = sway.front()) == foot + "\ntold\n"; }, 20s))
        << seen << sway.ask("get_tree");

    Process engine(
        sway.as(InSandboxHome(box, {"KESTRINE_WALLPAPER_BACKEND=sway", box.engine(), "-next"})),
        box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.integer("ChangesCount") == 1; }, 20s))
        << engine.errors() << engine.output() << (engine.running() ? "running, " : "ended, ")
        << box.integer("ChangesCount").value_or(-1) << " changes, "
        << box.string("Current").value_or("")
        << " current, log: " << box.readFile(box.dataFolder + "Kestrine.log");
    EXPECT_FALSE(box.string("Current").has_value()) << "no picture was put up";
    const std::string log = box.readFile(box.dataFolder + "Kestrine.log");
    const std::string tail = " - Wallpaper change skipped: \"" + foot + "\" is in front\r\n";
    ASSERT_GE(log.size(), tail.size()) << log;
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

}  // namespace
}  // namespace kestrine::e2e
