// The monitor list as a real X server reports it: monitors defined with
// xrandr on Xvfb, work areas set on the root as a window manager sets them.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/monitors.h"
#include "support/xvfb_session.h"

// POSIX leaves this declaration to the program; passing it on lets xrandr see the DISPLAY of the
// test's server.
extern char** environ;

namespace kestrine::platform {
namespace {

// Runs a program found through PATH to its end and returns its exit code, or -1 when it did not
// start or was ended by a signal. The vector is taken by value because the spawn call wants
// writable strings, and the pointers collected here point into it.
int run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns void because the ASSERT macros leave the function with a plain return.
void setRootCardinals(const char* name, const std::vector<uint32_t>& values) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    // The length counts 32-bit elements, not bytes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 32,
                        uint32_t(values.size()), values.data());
    std::free(atom);
    // A round trip: the server answers requests in order, so once this reply is here the property
    // is set, and a query on another connection sees it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Whether the watcher reports a change within `ms`.
bool changeWithin(MonitorWatcher& watcher, int ms) {
    // A fixed end time, so that wake-ups for unrelated events do not prolong the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Asked before polling, because events already read from the socket no longer make the
        // descriptor readable.
        if (watcher.takeChanges()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{watcher.fd(), POLLIN, 0};
        poll(&p, 1, int(left));
    }
}

TEST(MonitorsX11, MonitorsMadeByXrandr) {
    kestrine::testing::XvfbSession x("3200x1200x24");
    std::optional<MonitorLayout> one = QueryMonitorLayout();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->monitors.size(), 1u);
    EXPECT_EQ(one->monitors[0].bounds, (MonitorRect{0, 0, 3200, 1200}));
    EXPECT_TRUE(one->monitors[0].primary);

    std::unique_ptr<MonitorWatcher> watcher = WatchMonitors();
    ASSERT_TRUE(watcher);
    EXPECT_FALSE(watcher->takeChanges()) << "nothing has changed yet";
    // The geometry is width/mm x height/mm + x + y. B thus spans 1920 to 1920 + 1280 = 3200 and
    // 100 to 100 + 1024 = 1124. Only A is tied to an output, which makes it the primary one.
    ASSERT_EQ(run({"xrandr", "--setmonitor", "A", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(run({"xrandr", "--setmonitor", "B", "1280/338x1024/270+1920+100", "none"}), 0);
    EXPECT_TRUE(changeWithin(*watcher, 1000));
    // The property holds x, y, width and height. Its lower edge at 1040 shortens A from 1080 and B
    // from 1124.
    setRootCardinals("_NET_WORKAREA", {0, 0, 3200, 1040});

    std::optional<MonitorLayout> two = QueryMonitorLayout();
    ASSERT_TRUE(two);
    EXPECT_EQ(two->rootWidth, 3200);
    EXPECT_EQ(two->rootHeight, 1200);
    const std::vector<Monitor> want = {
        {"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
        {"B", {1920, 100, 3200, 1124}, {1920, 100, 3200, 1040}, false},
    };
    EXPECT_EQ(two->monitors, want);

    // Per-monitor work areas, as some desktops publish them, take precedence.
    setRootCardinals("_GTK_WORKAREAS_D0", {1920, 130, 1280, 994, 0, 0, 1920, 1050});
    // B's area is listed first, so position in the list cannot decide the match. As edges it is
    // 1920 + 1280 = 3200 and 130 + 994 = 1124.
    EXPECT_EQ(QueryMonitorLayout()->monitors[1].workArea, (MonitorRect{1920, 130, 3200, 1124}));
    EXPECT_EQ(QueryMonitorLayout()->monitors[0].workArea, (MonitorRect{0, 0, 1920, 1050}));

    // Empties what is pending, so that an earlier change cannot satisfy the wait after the
    // removal.
    while (watcher->takeChanges()) {
    }
    ASSERT_EQ(run({"xrandr", "--delmonitor", "B"}), 0);
    EXPECT_TRUE(changeWithin(*watcher, 1000)) << "a removed monitor is announced";
    EXPECT_EQ(QueryMonitorLayout()->monitors.size(), 1u);
}

TEST(MonitorsX11, NoDisplayNoMonitors) {
    const char* old = std::getenv("DISPLAY");
    // Copied, because setenv may invalidate the pointer from getenv. The variable is put back
    // afterwards, or removed if it was unset, for the tests that follow in this process.
    std::string saved = old ? old : "";
    setenv("DISPLAY", ":9137", 1);
    EXPECT_FALSE(QueryMonitorLayout());
    EXPECT_FALSE(WatchMonitors());
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
}  // namespace kestrine::platform
