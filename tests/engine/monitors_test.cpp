#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/monitor_plan.h"
#include "tests/engine/rig.h"

namespace kestrine::engine {

void PrintTo(const ScreenJob& j, std::ostream* os) {
    *os << j.width << "x" << j.height << " " << j.workLeft << "," << j.workTop << "," << j.workRight
        << "," << j.workBottom << " " << j.bitmap;
}

namespace test {
namespace {

using platform::Monitor;
using platform::MonitorLayout;
using platform::MonitorRect;

const std::string kBitmap = "/d/Kestrine.bmp";
std::string file(const std::string& name) {
    return "/d/Kestrine-" + name + ".bmp";
}

MonitorLayout layoutOf(std::vector<Monitor> monitors, std::optional<MonitorRect> desktop = {}) {
    MonitorRect root;
    for (const Monitor& m : monitors) root = platform::BoundingBox(root, m.bounds);
    return {root.right, root.bottom, std::move(monitors), desktop};
}

// What one monitor is shown: its canvas, where it lies in it, its own file.
struct Shown {
    std::string canvas;
    int32_t x, y;
    std::string own;
};

TEST(MonitorPlan, CanvasesAndWhatEachMonitorShows) {
    const MonitorRect a{0, 0, 1920, 1080}, right{1920, 0, 3840, 1080}, below{0, 1080, 1280, 2104},
        offset{1920, 100, 3200, 1124};
    struct Case {
        const char* what;
        MonitorLayout layout;
        MonitorMode mode;
        bool useWorkArea;
        std::vector<ScreenJob> canvases;
        std::vector<Shown> shown;  // the primary first
        std::string spanned;
    };
    const Case cases[] = {
        {"side by side, alike: converted once",
         layoutOf({{"A", a, a, true}, {"B", right, right, false}}),
         MonitorMode::EachMonitor,
         true,
         {{1920, 1080, 0, 0, 1920, 1080, kBitmap}},
         {{kBitmap, 0, 0, kBitmap}, {kBitmap, 0, 0, kBitmap}},
         file("spanned")},
        {"alike but for a bar on one",
         layoutOf({{"A", a, {0, 0, 1920, 1040}, true}, {"B", right, right, false}}),
         MonitorMode::EachMonitor,
         true,
         {{1920, 1080, 0, 0, 1920, 1040, kBitmap}, {1920, 1080, 0, 0, 1920, 1080, file("B")}},
         {{kBitmap, 0, 0, kBitmap}, {file("B"), 0, 0, file("B")}},
         file("spanned")},
        {"the bar makes no difference without the work-area option",
         layoutOf({{"A", a, {0, 0, 1920, 1040}, true}, {"B", right, right, false}}),
         MonitorMode::EachMonitor,
         false,
         {{1920, 1080, 0, 0, 1920, 1080, kBitmap}},
         {{kBitmap, 0, 0, kBitmap}, {kBitmap, 0, 0, kBitmap}},
         file("spanned")},
        {"stacked, of different sizes, the lower one primary",
         layoutOf({{"A", a, a, false}, {"B", below, below, true}}),
         MonitorMode::EachMonitor,
         true,
         {{1280, 1024, 0, 0, 1280, 1024, kBitmap}, {1920, 1080, 0, 0, 1920, 1080, file("A")}},
         {{kBitmap, 0, 0, kBitmap}, {file("A"), 0, 0, file("A")}},
         file("spanned")},
        {"a monitor lower down: its work area in its own pixels",
         layoutOf(
             {{"A", a, {0, 0, 1920, 1040}, true}, {"B", offset, {1920, 100, 3200, 1040}, false}}),
         MonitorMode::EachMonitor,
         true,
         {{1920, 1080, 0, 0, 1920, 1040, kBitmap}, {1280, 1024, 0, 0, 1280, 940, file("B")}},
         {{kBitmap, 0, 0, kBitmap}, {file("B"), 0, 0, file("B")}},
         file("spanned")},
        {"mirrored monitors share one canvas",
         layoutOf({{"A", a, a, true}, {"B", a, a, false}}),
         MonitorMode::EachMonitor,
         true,
         {{1920, 1080, 0, 0, 1920, 1080, kBitmap}},
         {{kBitmap, 0, 0, kBitmap}, {kBitmap, 0, 0, kBitmap}},
         file("spanned")},
        {"spanned: one canvas of the bounding box less the desktop's bar",
         layoutOf({{"A", a, a, true}, {"B", offset, offset, false}}, MonitorRect{0, 0, 3200, 1040}),
         MonitorMode::Spanned,
         true,
         {{3200, 1124, 0, 0, 3200, 1040, kBitmap}},
         {{kBitmap, 0, 0, file("A")}, {kBitmap, 1920, 100, file("B")}},
         kBitmap},
        {"spanned with a monitor left of the origin",
         layoutOf({{"L", {-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}, false}, {"A", a, a, true}}),
         MonitorMode::Spanned,
         false,
         {{3200, 1080, 0, 0, 3200, 1080, kBitmap}},
         {{kBitmap, 1280, 0, file("A")}, {kBitmap, 0, 0, file("L")}},
         kBitmap},
        {"names that would clash or leave the folder",
         layoutOf(
             {{"a/b", a, a, true}, {"a_b", below, below, false}, {"spanned", right, right, false}},
             {}),
         MonitorMode::Spanned,
         false,
         {{3840, 2104, 0, 0, 3840, 2104, kBitmap}},
         {{kBitmap, 0, 0, file("a_b")},
          {kBitmap, 0, 1080, file("a_b-2")},
          {kBitmap, 1920, 0, file("spanned-2")}},
         kBitmap},
    };
    for (const Case& c : cases) {
        const MonitorPlan plan = PlanMonitors(c.layout, c.mode, c.useWorkArea, kBitmap);
        EXPECT_EQ(plan.canvases, c.canvases) << c.what;
        std::vector<Shown> shown;
        for (const platform::MonitorPicture& m : plan.pictures.monitors)
            shown.push_back({m.canvas, m.canvasX, m.canvasY, m.ownFile});
        ASSERT_EQ(shown.size(), c.shown.size()) << c.what;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].canvas, c.shown[i].canvas) << c.what << " #" << i;
            EXPECT_EQ(shown[i].x, c.shown[i].x) << c.what << " #" << i;
            EXPECT_EQ(shown[i].y, c.shown[i].y) << c.what << " #" << i;
            EXPECT_EQ(shown[i].own, c.shown[i].own) << c.what << " #" << i;
        }
        EXPECT_TRUE(plan.pictures.monitors.front().primary) << c.what;
        EXPECT_EQ(plan.pictures.spannedFile, c.spanned) << c.what;
        EXPECT_EQ(plan.wallpaperFile, kBitmap) << c.what;
        EXPECT_EQ(plan.pictures.rootWidth, c.layout.rootWidth) << c.what;
    }
}

TEST(MonitorPlan, OneScreenOrModeZeroIsTheSingleCanvas) {
    const MonitorRect a{0, 0, 1920, 1080}, b{1920, 0, 3200, 1024};
    const MonitorLayout one = layoutOf({{"A", a, a, true}});
    const MonitorLayout two = layoutOf({{"A", a, a, true}, {"B", b, b, false}});
    for (MonitorMode mode :
         {MonitorMode::Primary, MonitorMode::EachMonitor, MonitorMode::Spanned}) {
        for (const std::optional<MonitorLayout>& layout :
             {std::optional<MonitorLayout>(), std::optional<MonitorLayout>(one)}) {
            const MonitorPlan plan = PlanMonitors(layout, mode, true, kBitmap);
            EXPECT_TRUE(plan.single());
            EXPECT_EQ(plan.files, std::vector<std::string>{kBitmap});
        }
    }
    EXPECT_TRUE(PlanMonitors(two, MonitorMode::Primary, true, kBitmap).single());
    EXPECT_FALSE(PlanMonitors(two, MonitorMode::EachMonitor, true, kBitmap).single());
    EXPECT_EQ(MonitorModeFrom(0), MonitorMode::Primary);
    EXPECT_EQ(MonitorModeFrom(2), MonitorMode::Spanned);
    EXPECT_EQ(MonitorModeFrom(3), MonitorMode::OwnPictures);
    for (int32_t v : {1, 4, -1, 1000}) EXPECT_EQ(MonitorModeFrom(v), MonitorMode::EachMonitor) << v;
}

MonitorLayout twoMonitors() {
    return layoutOf({{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                     {"right", {1920, 100, 3200, 1124}, {1920, 100, 3200, 1124}, false}});
}

TEST(MonitorChange, EachDistinctMonitorConvertedOnceAndShownTogether) {
    EngineRig rig;
    rig.monitors = twoMonitors();
    const std::string data = rig.dir.path + "/data/";
    std::ofstream(data + "Kestrine-gone.bmp") << "BM";
    std::ofstream(data + "Kestrine-gone.txt") << "kept: not a bitmap of ours";
    rig.engine->changeWallpaper(ChangeDirection::Next);

    const std::string b = rig.picture("b.jpg");
    EXPECT_EQ(readFile(rig.dir.path + "/calls"), "screen 1920x1080 0,0,1920,1040|" + b + "|" +
                                                     data + "Kestrine.bmp|6|6|5|0|-1\n" +
                                                     "screen 1280x1024 0,0,1280,1024|" + b + "|" +
                                                     data + "Kestrine-right.bmp|6|6|5|0|-1\n");
    EXPECT_TRUE(rig.wallpaper.applied.empty());
    ASSERT_EQ(rig.wallpaper.appliedMonitors.size(), 1u);
    const platform::DesktopPictures& shown = rig.wallpaper.appliedMonitors[0];
    ASSERT_EQ(shown.monitors.size(), 2u);
    EXPECT_EQ(shown.monitors[0].canvas, data + "Kestrine.bmp");
    EXPECT_EQ(shown.monitors[1].canvas, data + "Kestrine-right.bmp");
    EXPECT_EQ(shown.monitors[1].bounds, (MonitorRect{1920, 100, 3200, 1124}));
    EXPECT_EQ(rig.desktopValue("Wallpaper")->text, data + "Kestrine.bmp");
    EXPECT_EQ(rig.store.readString("Current", ""), b);
    EXPECT_FALSE(std::filesystem::exists(data + "Kestrine-gone.bmp"))
        << "left by an earlier layout";
    EXPECT_TRUE(std::filesystem::exists(data + "Kestrine-gone.txt"));
    EXPECT_TRUE(std::filesystem::exists(data + "Kestrine-right.bmp"));

    // Back to one canvas: the other monitor's file goes.
    rig.store.writeInteger("MonitorMode", 0);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.wallpaper.applied, std::vector<std::string>{data + "Kestrine.bmp"});
    EXPECT_FALSE(std::filesystem::exists(data + "Kestrine-right.bmp"));
}

TEST(MonitorChange, ANewLayoutRedoesTheCurrentPicture) {
    EngineRig rig;
    rig.monitors = twoMonitors();
    rig.engine->monitorsChanged();
    EXPECT_TRUE(rig.wallpaper.appliedMonitors.empty()) << "the first call only learns the layout";
    rig.monitors->monitors.pop_back();
    rig.engine->monitorsChanged();
    EXPECT_TRUE(rig.wallpaper.applied.empty()) << "nothing shown yet: nothing to redo";

    rig.engine->changeWallpaper(ChangeDirection::Next);
    ASSERT_EQ(rig.wallpaper.applied.size(), 1u);
    rig.engine->monitorsChanged();
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u) << "the same layout again: nothing to do";

    rig.monitors = twoMonitors();
    const std::string calls = readFile(rig.dir.path + "/calls");
    rig.balloons.shown.clear();
    rig.engine->monitorsChanged();
    ASSERT_EQ(rig.wallpaper.appliedMonitors.size(), 1u);
    EXPECT_EQ(readFile(rig.dir.path + "/calls").substr(calls.size()).find(rig.picture("b.jpg")),
              std::string("screen 1920x1080 0,0,1920,1040|").size());
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 1) << "a new layout is no change";
    EXPECT_EQ(rig.store.readInteger("Index", 0), 1);
    EXPECT_TRUE(rig.balloons.shown.empty());

    // The current picture gone meanwhile: nothing is redone.
    std::filesystem::remove(rig.picture("b.jpg"));
    rig.monitors->monitors.pop_back();
    rig.engine->monitorsChanged();
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u);
}

// The lines of the calls file, in order of their text: pictures of their own
// convert at the same time, in no fixed order.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A landscape primary on the right, a portrait one on the left, a third above it.
MonitorLayout threeMonitors() {
    return layoutOf({{"main", {1080, 0, 3000, 1080}, {1080, 0, 3000, 1080}, true},
                     {"high", {1080, -1080, 3000, 0}, {1080, -1080, 3000, 0}, false},
                     {"side", {0, 0, 1080, 1920}, {0, 0, 1080, 1920}, false}});
}

TEST(OwnPictures, EachMonitorTheNextPictureOfItsShape) {
    EngineRig rig({"a.jpg", "b.jpg", "c.jpg", "tall-d.jpg", "e.jpg", "f.jpg", "g.jpg"});
    rig.monitors = threeMonitors();
    rig.store.writeInteger("MonitorMode", 3);
    rig.texts.table["WallChangesMonitors"] = "Now: %s";
    rig.texts.table["MonitorWallpaper"] = "%s=%s";
    const std::string data = rig.dir.path + "/data/";
    ASSERT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next), protocol::ChangeAnswer::Changed);

    // Primary, then left to right: main b, side passes over c for tall-d, high e.
    const std::string b = rig.picture("b.jpg"), d = rig.picture("tall-d.jpg"),
                      e = rig.picture("e.jpg");
    EXPECT_EQ(
        sortedLines(readFile(rig.dir.path + "/calls")),
        sortedLines("screen 1920x1080 0,0,1920,1080|" + b + "|" + data +
                    "Kestrine.bmp|6|6|5|0|-1\n" + "screen 1080x1920 0,0,1080,1920|" + d + "|" +
                    data + "Kestrine-side.bmp|6|6|5|0|-1\n" + "screen 1920x1080 0,0,1920,1080|" +
                    e + "|" + data + "Kestrine-high.bmp|6|6|5|0|-1\n"));
    EXPECT_EQ(rig.store.readInteger("Index", -1), 4) << "the last picture used";
    EXPECT_EQ(rig.store.readString("Current", ""), b) << "the primary's";
    EXPECT_EQ(rig.store.readString("CurrentMonitors", ""),
              "main\t" + b + "\r\nside\t" + d + "\r\nhigh\t" + e + "\r\n");
    ASSERT_EQ(rig.wallpaper.appliedMonitors.size(), 1u);
    const platform::DesktopPictures& shown = rig.wallpaper.appliedMonitors[0];
    ASSERT_EQ(shown.monitors.size(), 3u);
    EXPECT_EQ(shown.monitors[0].canvas, data + "Kestrine.bmp");
    EXPECT_EQ(shown.monitors[1].canvas, data + "Kestrine-side.bmp");
    EXPECT_EQ(shown.monitors[1].bounds, (MonitorRect{0, 0, 1080, 1920}));
    EXPECT_EQ(shown.monitors[2].canvas, data + "Kestrine-high.bmp");
    ASSERT_FALSE(rig.balloons.shown.empty());
    EXPECT_EQ(rig.balloons.shown.back().text,
              "Now: main=\"" + b + "\"\r\nside=\"" + d + "\"\r\nhigh=\"" + e + "\"");

    // Without matching the next three in turn, wrapping; back goes a whole set.
    rig.store.writeInteger("MatchOrientation", 0);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.store.readInteger("Index", -1), 0);
    EXPECT_EQ(rig.store.readString("CurrentMonitors", ""),
              "main\t" + rig.picture("f.jpg") + "\r\nside\t" + rig.picture("g.jpg") + "\r\nhigh\t" +
                  rig.picture("a.jpg") + "\r\n");
    rig.engine->changeWallpaper(ChangeDirection::Previous);
    EXPECT_EQ(rig.store.readInteger("Index", -1), 4);
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("c.jpg"));
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 3);
}

// A picture that cannot be converted fails the whole change, named.
TEST(OwnPictures, OneBadPictureFailsTheChange) {
    EngineRig rig({"a.jpg", "b.jpg", "unreadable.jpg"});
    rig.monitors = twoMonitors();
    rig.store.writeInteger("MonitorMode", 3);
    EXPECT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next),
              protocol::ChangeAnswer::NotConverted);
    EXPECT_EQ(rig.store.readString("Current", ""), "");
    EXPECT_EQ(rig.store.readString("CurrentMonitors", ""), "");
    EXPECT_TRUE(rig.wallpaper.appliedMonitors.empty());
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0);
}

// One monitor: the very calls of the default mode.
TEST(OwnPictures, OneMonitorIsTheDefaultMode) {
    std::string calls[2];
    for (int mode : {1, 3}) {
        EngineRig rig({"a.jpg", "tall-b.jpg", "c.jpg"});
        rig.monitors = layoutOf({{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true}});
        rig.store.writeInteger("MonitorMode", mode);
        rig.engine->changeWallpaper(ChangeDirection::Next);
        rig.engine->changeWallpaper(ChangeDirection::Next);
        rig.engine->changeWallpaper(ChangeDirection::Previous);
        std::string text = readFile(rig.dir.path + "/calls");
        for (std::size_t at; (at = text.find(rig.dir.path)) != std::string::npos;) {
            text.erase(at, rig.dir.path.size());
        }
        calls[mode / 2] = text + "Index " + std::to_string(rig.store.readInteger("Index", -1));
    }
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_NE(calls[0].find("tall-b.jpg"), std::string::npos);
}

// A new layout keeps each monitor's picture where one is known.
TEST(OwnPictures, ANewLayoutKeepsThePictures) {
    EngineRig rig({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    rig.monitors = threeMonitors();
    rig.store.writeInteger("MonitorMode", 3);
    rig.store.writeInteger("MatchOrientation", 0);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    rig.monitors->monitors.pop_back();  // "side" goes
    rig.engine->monitorsChanged();
    ASSERT_EQ(rig.wallpaper.appliedMonitors.size(), 2u);
    EXPECT_EQ(rig.store.readString("CurrentMonitors", ""),
              "main\t" + rig.picture("b.jpg") + "\r\nhigh\t" + rig.picture("d.jpg") + "\r\n");
    EXPECT_EQ(rig.store.readInteger("Index", -1), 3) << "a new layout is no change";

    // Another program named another picture: every monitor shows it.
    rig.store.writeString("Current", rig.picture("a.jpg"));
    rig.monitors = threeMonitors();
    rig.engine->monitorsChanged();
    const std::string a = rig.picture("a.jpg");
    EXPECT_EQ(rig.store.readString("CurrentMonitors", ""),
              "main\t" + a + "\r\nside\t" + a + "\r\nhigh\t" + a + "\r\n");
}

// The compositor's monitors: logical bounds, a scaled one's canvas of its pixels
// with its work area scaled alike, and one monitor sized from the layout, since
// no X display is there for the library to ask.
TEST(MonitorChange, CompositorMonitorsAreMadeAtTheirPixelSize) {
    EngineRig rig;
    MonitorLayout layout =
        layoutOf({{"HEADLESS-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true, 1920, 1080},
                  {"HEADLESS-2", {1920, 0, 2560, 512}, {1920, 30, 2560, 512}, false, 1280, 1024}});
    layout.x11 = false;
    rig.monitors = layout;
    rig.engine->changeWallpaper(ChangeDirection::Next);
    const std::string b = rig.picture("b.jpg");
    const std::string data = rig.dir.path + "/data/";
    EXPECT_EQ(readFile(rig.dir.path + "/calls"), "screen 1920x1080 0,0,1920,1080|" + b + "|" +
                                                     data + "Kestrine.bmp|6|6|5|0|-1\n" +
                                                     "screen 1280x1024 0,60,1280,1024|" + b + "|" +
                                                     data + "Kestrine-HEADLESS-2.bmp|6|6|5|0|-1\n");
    EXPECT_EQ(rig.store.readString("Current", ""), b);

    rig.monitors->monitors.erase(rig.monitors->monitors.begin());
    rig.monitors->monitors[0].primary = true;
    std::filesystem::remove(rig.dir.path + "/calls");
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(readFile(rig.dir.path + "/calls"), "screen 1280x1024 0,60,1280,1024|" +
                                                     rig.picture("c.jpg") + "|" + data +
                                                     "Kestrine.bmp|6|6|5|0|-1\n");
    EXPECT_EQ(rig.wallpaper.applied.back(), data + "Kestrine.bmp");
}

}  // namespace
}  // namespace test
}  // namespace kestrine::engine
