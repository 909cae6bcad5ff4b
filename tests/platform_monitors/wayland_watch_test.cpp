// The compositor's report and watch against a compositor of our own: outputs
// added and removed reach the watcher as events, and a compositor that never
// answers holds nobody.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "fake_compositor.h"
#include "platform/monitors.h"
#include "tests/support/listening_socket.h"

namespace kestrine::platform {

void PrintTo(const MonitorRect& r, std::ostream* os) {
    *os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class WaylandSession : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrine-wlw-XXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        for (const char* name : {"SWAYSOCK", "I3SOCK", "DISPLAY"}) unsetenv(name);
    }
    void TearDown() override {
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

// Whether the watcher reports a change before `limit`.
bool changedWithin(MonitorWatcher& watcher, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (auto left = limit; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())) {
        pollfd p{watcher.fd(), POLLIN, 0};
        if (poll(&p, 1, int(left.count())) > 0 && watcher.takeChanges()) return true;
    }
    return false;
}

TEST_F(WaylandSession, OutputsAddedAndRemovedReachTheWatcher) {
    test::FakeCompositor compositor("wayland-test");
    compositor.addOutput(0, 0, 1024, 768, 1);
    const int second = compositor.addOutput(1024, 0, 1280, 1024, 2);

    std::optional<MonitorLayout> layout = QuerySessionMonitorLayout();
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->x11);
    ASSERT_EQ(layout->monitors.size(), 2u);
    // Without xdg-output: wl_output's place, the mode over the scale for the size.
    EXPECT_EQ(layout->monitors[1].name, "WL-2");
    EXPECT_EQ(layout->monitors[1].bounds, (MonitorRect{1024, 0, 1664, 512}));
    EXPECT_EQ(layout->monitors[1].pixelWidth, 1280);
    EXPECT_TRUE(layout->monitors[0].primary);

    std::unique_ptr<MonitorWatcher> watcher = WatchSessionMonitors();
    ASSERT_TRUE(watcher);
    EXPECT_FALSE(changedWithin(*watcher, 200ms)) << "nothing happened";
    compositor.removeOutput(second);
    EXPECT_TRUE(changedWithin(*watcher, 5s)) << "an output removed";
    EXPECT_EQ(QuerySessionMonitorLayout()->monitors.size(), 1u);
    compositor.addOutput(0, 768, 800, 600, 1);
    EXPECT_TRUE(changedWithin(*watcher, 5s)) << "an output added";
    EXPECT_EQ(QuerySessionMonitorLayout()->monitors.size(), 2u);
    // The new output's own description follows its announcement; then all is quiet.
    for (int i = 0; i < 5 && changedWithin(*watcher, 100ms); ++i) {
    }
    EXPECT_FALSE(changedWithin(*watcher, 200ms)) << "all of it was taken";
}

TEST_F(WaylandSession, ACompositorThatNeverAnswersHoldsNobody) {
    const std::string path = dir_ + "/wayland-test";
    const int fd = testing::ListenAt(path, 8);
    ASSERT_GE(fd, 0) << path;
    const auto start = Clock::now();
    EXPECT_FALSE(QuerySessionMonitorLayout());
    EXPECT_FALSE(WatchSessionMonitors());
    EXPECT_LT(Clock::now() - start, 4s) << "each waits at most a second";
    close(fd);
}

}  // namespace
}  // namespace kestrine::platform
