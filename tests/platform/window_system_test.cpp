#include "platform/window_system.h"

#include "tests/support/listening_socket.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace kestrine::platform {
namespace {

WindowSystemFacts facts(bool wayland, bool waylandPlugin, bool x, bool xcbPlugin) {
    WindowSystemFacts f;
    f.waylandDisplay = "wayland-1";
    f.waylandLive = wayland;
    f.waylandPlugin = waylandPlugin;
    f.display = ":5";
    f.xLive = x;
    f.xcbPlugin = xcbPlugin;
    return f;
}

TEST(WindowSystem, ChoosesWhatCanStartOrSaysWhatIsMissing) {
    struct Case {
        WindowSystemFacts facts;
        std::string platforms;
        std::string problemPart;  // with platforms empty
    };
    WindowSystemFacts unset;
    WindowSystemFacts forced = facts(false, false, false, false);
    forced.forced = "offscreen";
    const Case cases[] = {
        {facts(true, true, true, true), "wayland;xcb", ""},
        {facts(true, true, false, true), "wayland", ""},
        {facts(true, false, true, true), "xcb", ""},
        {facts(false, true, true, true), "xcb", ""},
        {forced, "offscreen", ""},
        {facts(true, false, false, true), "", "install the package qt6-wayland"},
        {facts(false, true, false, true), "", "no compositor answers at WAYLAND_DISPLAY=wayland-1"},
        {facts(false, true, true, false), "", "install the package libqt6gui6"},
        {facts(false, true, false, true), "", "no X server answers at DISPLAY=:5"},
        {unset, "", "tried wayland (WAYLAND_DISPLAY is not set), xcb (DISPLAY is not set)"},
    };
    for (const Case& c : cases) {
        const WindowSystemChoice choice = ChooseWindowSystem(c.facts);
        EXPECT_EQ(choice.platforms, c.platforms) << c.problemPart;
        if (c.platforms.empty()) {
            EXPECT_NE(choice.problem.find(c.problemPart), std::string::npos) << choice.problem;
            EXPECT_EQ(choice.problem.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(choice.problem, "");
        }
    }
}

// A socket file whose compositor is gone is no session.
TEST(WindowSystem, WaylandSessionIsASocketThatAccepts) {
    char pattern[] = "/tmp/kestrine-wl-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/wayland-9";
    const int fd = testing::ListenAt(path, 4);
    ASSERT_GE(fd, 0) << path;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    EXPECT_EQ(WaylandSocketPath(), path);
    EXPECT_TRUE(WaylandSessionLive());
    setenv("WAYLAND_DISPLAY", path.c_str(), 1);
    EXPECT_TRUE(WaylandSessionLive()) << "an absolute name";
    close(fd);
    EXPECT_FALSE(WaylandSessionLive()) << "the socket file is left, nobody listens";
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(WaylandSessionLive());
    std::filesystem::remove_all(dir);
}

// A listener that never accepts, its queue full: asking is still at once.
TEST(WindowSystem, ASocketThatNeverAcceptsDoesNotHoldTheAsker) {
    char pattern[] = "/tmp/kestrine-wl-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/wayland-8";
    const int fd = testing::ListenAt(path, 0);
    ASSERT_GE(fd, 0) << path;
    setenv("WAYLAND_DISPLAY", path.c_str(), 1);
    auto answers = std::make_shared<std::promise<int>>();
    std::future<int> done = answers->get_future();
    std::thread([answers] {
        int live = 0;
        for (int i = 0; i < 8; ++i) live += WaylandSessionLive() ? 1 : 0;
        answers->set_value(live);
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a connection attempt waited for the listener";
    EXPECT_EQ(done.get(), 8) << "a listener is a live session, busy or not";
    unsetenv("WAYLAND_DISPLAY");
    close(fd);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrine::platform
