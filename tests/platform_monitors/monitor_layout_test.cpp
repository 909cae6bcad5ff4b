/*
 * Builds monitor reports by hand and compares what BuildMonitorLayout makes of them with the
 * expected lists, so the rules are checked without an X server. A table of cases covers the choice
 * of the primary monitor and of each monitor's work area; a second test covers clipping the
 * desktop work area to the root. The printing functions only serve the failure messages.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/monitors.h"

namespace kestrine::platform {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of their types; inside the unnamed namespace below they would not be found.
void PrintTo(const MonitorRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << " " << r.right << "," << r.bottom << ")";
}
void PrintTo(const Monitor& m, std::ostream* os) {
    *os << m.name << " ";
    PrintTo(m.bounds, os);
    *os << " work ";
    PrintTo(m.workArea, os);
    if (m.primary) *os << " primary";
}

namespace {

using Entry = MonitorReport::Entry;

TEST(MonitorLayout, FromWhatTheServerReports) {
    // Right and bottom are exclusive edges: the second monitor is 3200 - 1920 = 1280 wide. It also
    // starts 100 lower, so a mix-up of the two monitors' vertical edges shows.
    const MonitorRect left{0, 0, 1920, 1080}, right{1920, 100, 3200, 1124};
    struct Case {
        const char* what;
        MonitorReport report;
        std::vector<Monitor> want;
    };
    // In the clipping case the area {0, 0, 1920, 1040} ends where B begins at x = 1920, so they
    // share nothing and B keeps its full bounds. In the case without size, "off" has left and
    // right both 5; its primary flag goes with it and A takes over. With mirrored monitors both
    // match the primary output, and the first one gets the flag.
    const Case cases[] = {
        {"no RandR: the root window",
         {1024, 768, {}, std::nullopt, MonitorRect{0, 0, 1024, 740}, {}},
         {{"", {0, 0, 1024, 768}, {0, 0, 1024, 740}, true}}},
        {"the primary flag wins over the primary output",
         {3200, 1124, {{"A", left, false}, {"B", right, true}}, left, std::nullopt, {}},
         {{"A", left, left, false}, {"B", right, right, true}}},
        {"no flag: the monitor that is the primary output",
         {3200, 1124, {{"A", left, false}, {"B", right, false}}, right, std::nullopt, {}},
         {{"A", left, left, false}, {"B", right, right, true}}},
        {"an output split in two: the monitor at its top-left corner",
         {3840,
          1080,
          {{"L", {0, 0, 1920, 1080}, false}, {"R", {1920, 0, 3840, 1080}, false}},
          MonitorRect{0, 0, 3840, 1080},
          std::nullopt,
          {}},
         {{"L", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true},
          {"R", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, false}}},
        {"nothing says: the first; monitors without size are dropped",
         {3200,
          1124,
          {{"off", {5, 5, 5, 900}, true}, {"A", left, false}, {"B", right, false}},
          std::nullopt,
          std::nullopt,
          {}},
         {{"A", left, left, true}, {"B", right, right, false}}},
        {"_NET_WORKAREA clipped to each monitor; off one of them it is the whole",
         {3200,
          1124,
          {{"A", left, true}, {"B", right, false}},
          left,
          MonitorRect{0, 0, 1920, 1040},
          {}},
         {{"A", left, {0, 0, 1920, 1040}, true}, {"B", right, right, false}}},
        {"per-monitor work areas matched by overlap, whatever their order",
         {3200,
          1124,
          {{"A", left, true}, {"B", right, false}},
          left,
          MonitorRect{0, 0, 3200, 1124},
          {{1920, 132, 3200, 1124}, {64, 0, 1920, 1080}}},
         {{"A", left, {64, 0, 1920, 1080}, true}, {"B", right, {1920, 132, 3200, 1124}, false}}},
        {"mirrored monitors stay two",
         {1920, 1080, {{"A", left, false}, {"B", left, false}}, left, std::nullopt, {}},
         {{"A", left, left, true}, {"B", left, left, false}}},
    };
    for (const Case& c : cases) {
        MonitorLayout layout = BuildMonitorLayout(c.report);
        EXPECT_EQ(layout.monitors, c.want) << c.what;
        EXPECT_EQ(layout.rootWidth, c.report.rootWidth) << c.what;
    }
}

// The first area is cut on two sides: -10 becomes 0 and 2000 becomes 1024, while 700 stays. The
// second starts at 2000, beyond the root's width of 1024, and gives no area at all instead of an
// empty rectangle.
TEST(MonitorLayout, DesktopWorkAreaIsClippedToTheRoot) {
    MonitorReport report{1024, 768, {}, std::nullopt, MonitorRect{-10, 0, 2000, 700}, {}};
    EXPECT_EQ(BuildMonitorLayout(report).desktopWorkArea, (MonitorRect{0, 0, 1024, 700}));
    report.desktopWorkArea = MonitorRect{2000, 0, 2100, 700};
    EXPECT_EQ(BuildMonitorLayout(report).desktopWorkArea, std::nullopt);
}

}  // namespace
}  // namespace kestrine::platform
