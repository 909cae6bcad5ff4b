#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/monitors.h"

namespace kestrine::platform {

// PrintTo(MonitorRect) comes from the layout's tests.
void PrintTo(const MonitorRect& r, std::ostream* os);

namespace {

WaylandOutput output(const char* name, std::optional<MonitorRect> logical, int32_t w, int32_t h,
                     int32_t scale = 1, int32_t transform = 0) {
    WaylandOutput o;
    o.name = name;
    o.logical = logical;
    o.modeWidth = w;
    o.modeHeight = h;
    o.scale = scale;
    o.transform = transform;
    return o;
}

struct Expected {
    std::string name;
    MonitorRect bounds;
    MonitorRect workArea;
    int32_t pixelWidth, pixelHeight;
    bool primary;
};

TEST(WaylandReport, LogicalBoundsPixelSizesAndThePrimary) {
    struct Case {
        const char* what;
        std::vector<WaylandOutput> outputs;
        std::vector<MonitorRect> workAreas;
        std::vector<Expected> expected;
    };
    WaylandOutput bare = output("", std::nullopt, 2560, 1440, 2);
    bare.x = 100;
    const Case cases[] = {
        {"two outputs, one at scale 2, a bar on the first",
         {output("HEADLESS-1", MonitorRect{0, 0, 1920, 1080}, 1920, 1080),
          output("HEADLESS-2", MonitorRect{1920, 0, 2560, 512}, 1280, 1024, 2)},
         {{0, 30, 1920, 1080}, {1920, 0, 2560, 512}},
         {{"HEADLESS-1", {0, 0, 1920, 1080}, {0, 30, 1920, 1080}, 1920, 1080, true},
          {"HEADLESS-2", {1920, 0, 2560, 512}, {1920, 0, 2560, 512}, 1280, 1024, false}}},
        {"turned by 90 degrees: the pixels are turned too; the one at the origin is primary",
         {output("DP-2", MonitorRect{-1080, 0, 0, 1920}, 1920, 1080, 1, 1),
          output("DP-1", MonitorRect{0, 0, 1920, 1080}, 1920, 1080)},
         {},
         {{"DP-2", {-1080, 0, 0, 1920}, {-1080, 0, 0, 1920}, 1080, 1920, false},
          {"DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1920, 1080, true}}},
        {"no xdg-output: wl_output's place and the mode over the scale; no name",
         {bare},
         {},
         {{"WL-1", {100, 0, 1380, 720}, {100, 0, 1380, 720}, 2560, 1440, true}}},
        {"an output without a mode is left out",
         {output("X", MonitorRect{0, 0, 800, 600}, 0, 0),
          output("Y", MonitorRect{800, 0, 1600, 600}, 800, 600)},
         {},
         {{"Y", {800, 0, 1600, 600}, {800, 0, 1600, 600}, 800, 600, true}}},
    };
    for (const Case& c : cases) {
        const MonitorReport report = ReportFromWaylandOutputs(c.outputs, c.workAreas);
        EXPECT_FALSE(report.x11);
        const MonitorLayout layout = BuildMonitorLayout(report);
        EXPECT_FALSE(layout.x11) << c.what;
        ASSERT_EQ(layout.monitors.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Monitor& m = layout.monitors[i];
            const Expected& e = c.expected[i];
            EXPECT_EQ(m.name, e.name) << c.what;
            EXPECT_EQ(m.bounds, e.bounds) << c.what << " " << e.name;
            EXPECT_EQ(m.workArea, e.workArea) << c.what << " " << e.name;
            EXPECT_EQ(m.pixelWidth, e.pixelWidth) << c.what << " " << e.name;
            EXPECT_EQ(m.pixelHeight, e.pixelHeight) << c.what << " " << e.name;
            EXPECT_EQ(m.primary, e.primary) << c.what << " " << e.name;
        }
    }
}

// An answer recorded from sway 1.7 with swaybar on two outputs, one at scale 2.
const char kWorkspaces[] = R"([ { "id": 4, "type": "workspace", "orientation": "horizontal",
  "percent": null, "urgent": false, "marks": [ ], "layout": "splith", "border": "none",
  "current_border_width": 0, "rect": { "x": 0, "y": 0, "width": 1920, "height": 1056 },
  "deco_rect": { "x": 0, "y": 0, "width": 0, "height": 0 }, "window_rect": { "x": 0, "y": 0,
  "width": 0, "height": 0 }, "geometry": { "x": 0, "y": 0, "width": 0, "height": 0 },
  "name": "1", "window": null, "nodes": [ ], "floating_nodes": [ ], "focus": [ ],
  "fullscreen_mode": 1, "sticky": false, "num": 1, "output": "HEADLESS-1", "visible": true,
  "focused": true, "representation": null },
  { "id": 6, "type": "workspace", "rect": { "x": 1920, "y": 0, "width": 640, "height": 488 },
  "name": "2", "num": 2, "output": "HEADLESS-2", "visible": true, "focused": false },
  { "id": 8, "type": "workspace", "rect": { "x": 0, "y": 0, "width": 1920, "height": 1056 },
  "name": "3", "num": 3, "output": "HEADLESS-1", "visible": false, "focused": false } ])";

TEST(WaylandReport, VisibleWorkspacesOfSwayAreTheWorkAreas) {
    EXPECT_EQ(VisibleWorkspaceRects(kWorkspaces),
              (std::vector<MonitorRect>{{0, 0, 1920, 1056}, {1920, 0, 2560, 488}}));
    // Answers that are not such a list give nothing, and nothing made up.
    for (const char* bad : {"", "{}", "[", "[{\"visible\": true, \"rect\": {\"x\": 0}}]",
                            "[{\"visible\": true, \"rect\": {\"x\": 0, \"y\": 0, \"width\": -5, "
                            "\"height\": 10}}]",
                            "[{\"visible\": true, \"rect\": {\"x\": 0, \"y\": 0, \"width\": "
                            "99999999999999999999, \"height\": 10}}]",
                            "[1, 2,]"}) {
        EXPECT_TRUE(VisibleWorkspaceRects(bad).empty()) << bad;
    }
    std::string deep(10000, '[');
    EXPECT_TRUE(VisibleWorkspaceRects(deep).empty()) << "nesting is bounded";
}

// The panel's work area from XWayland's root: KWin with an output at scale 2
// draws X clients at that scale, so its root is twice the logical desktop.
TEST(WaylandReport, XWaylandWorkAreasInTheLogicalSpace) {
    struct Case {
        const char* what;
        int32_t rootWidth, rootHeight;
        std::optional<MonitorRect> desktop;
        std::vector<MonitorRect> perMonitor;
        MonitorRect first, second;  // the two monitors' work areas
    };
    const Case cases[] = {
        {"KWin, X clients scaled by 2: a bottom panel on the first",
         2400,
         1200,
         MonitorRect{0, 0, 2400, 1112},
         {},
         {0, 0, 800, 556},
         {800, 0, 1200, 300}},
        {"KWin after the scaled output came back: the area still as X clients were unscaled",
         2400,
         1200,
         MonitorRect{0, 0, 1200, 556},
         {},
         {0, 0, 800, 556},
         {800, 0, 1200, 300}},
        {"KWin after X clients went unscaled: the area still at scale 2",
         1200,
         600,
         MonitorRect{0, 0, 2400, 1112},
         {},
         {0, 0, 800, 556},
         {800, 0, 1200, 300}},
        {"a panel at the right: the area reaches the bottom",
         2400,
         1200,
         MonitorRect{0, 0, 2300, 1200},
         {},
         {0, 0, 800, 600},
         {800, 0, 1150, 300}},
        {"GNOME, root as large as the desktop: as it stands",
         1200,
         600,
         MonitorRect{0, 32, 1200, 600},
         {},
         {0, 32, 800, 600},
         {800, 32, 1200, 300}},
        {"areas of each monitor scaled alike",
         2400,
         1200,
         std::nullopt,
         {{0, 64, 1600, 1200}, {1600, 0, 2400, 500}},
         {0, 32, 800, 600},
         {800, 0, 1200, 250}},
        {"a root of no size leaves the areas alone",
         0,
         0,
         MonitorRect{0, 0, 800, 500},
         {},
         {0, 0, 800, 500},
         {800, 0, 1200, 300}},
    };
    const std::vector<WaylandOutput> outputs = {
        output("Virtual-0", MonitorRect{0, 0, 800, 600}, 800, 600),
        output("Virtual-1", MonitorRect{800, 0, 1200, 300}, 800, 600, 2)};
    for (const Case& c : cases) {
        MonitorReport xwayland;
        xwayland.rootWidth = c.rootWidth;
        xwayland.rootHeight = c.rootHeight;
        xwayland.desktopWorkArea = c.desktop;
        xwayland.perMonitorWorkAreas = c.perMonitor;
        MonitorReport report = ReportFromWaylandOutputs(outputs, {});
        const MonitorReport areas = XWaylandAreasInLogicalSpace(xwayland, report);
        report.perMonitorWorkAreas = areas.perMonitorWorkAreas;
        report.desktopWorkArea = areas.desktopWorkArea;
        const MonitorLayout layout = BuildMonitorLayout(report);
        ASSERT_EQ(layout.monitors.size(), 2u) << c.what;
        EXPECT_EQ(layout.monitors[0].workArea, c.first) << c.what;
        EXPECT_EQ(layout.monitors[1].workArea, c.second) << c.what;
    }
}

}  // namespace
}  // namespace kestrine::platform
