// Two monitors side by side, the second smaller and lower, as xrandr defines
// them on one Xvfb screen: the root window shows each monitor the picture as
// `rastrel convert` makes it for that monitor's size and work area.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Geometry {
    int x, y, width, height;
    std::string workArea;  // in the monitor's own pixels, for rastrel
};

// 3200 x 1200 screen; a bar of 160 rows at the bottom of the desktop.
const Geometry kLeft{0, 0, 1920, 1080, "0,0,1920,1040"};
const Geometry kRight{1920, 100, 1280, 1024, "0,0,1280,940"};
const Geometry kWhole{0, 0, 3200, 1200, "0,0,3200,1040"};

void setRootCardinals(const char* name, const std::vector<uint32_t>& values) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 32,
                        uint32_t(values.size()), values.data());
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

std::optional<platform::BmpPixels> reference(const Sandbox& box, const std::string& picture,
                                             const Geometry& g) {
    const std::string out = box.root + "/reference-" + std::to_string(g.width) + ".bmp";
    const std::string size = std::to_string(g.width) + "x" + std::to_string(g.height);
    if (runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", picture, out,
                  "--use-workarea", "--screen", size, "--workarea", g.workArea, "--back",
                  "0x503020"}) != 0)
        return std::nullopt;
    std::string error;
    return platform::readBmpFile(out, error);
}

// The root's pixels inside `g` are exactly `want`.
::testing::AssertionResult shows(const std::vector<uint32_t>& root,
                                 const std::optional<platform::BmpPixels>& want,
                                 const Geometry& g) {
    if (!want) return ::testing::AssertionFailure() << "rastrel convert failed";
    if (root.size() != std::size_t(kWhole.width) * kWhole.height)
        return ::testing::AssertionFailure() << "root has " << root.size() << " pixels";
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const uint32_t have = root[std::size_t(g.y + y) * kWhole.width + std::size_t(g.x + x)];
            const uint32_t expected = want->rows[std::size_t(y) * want->width + std::size_t(x)];
            if (have != expected)
                return ::testing::AssertionFailure()
                       << "monitor at " << g.x << "," << g.y << ": pixel " << x << "," << y
                       << " is " << std::hex << have << ", want " << expected;
        }
    return ::testing::AssertionSuccess();
}

// The whole desktop at half size, for the documentation, when
// KESTRINE_SCREENSHOTS names a folder.
void screenshot(const std::string& name) {
    const std::string dir = screenshotFolder();
    if (dir.empty()) return;
    fs::create_directories(dir);
    runToEnd({"import", "-window", "root", "-resize", "50%", dir + "/" + name + ".png"});
}

struct MonitorsE2E : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(runToEnd({"xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "screen"}),
                  0);
        ASSERT_EQ(
            runToEnd({"xrandr", "--setmonitor", "right", "1280/338x1024/270+1920+100", "none"}), 0);
        setRootCardinals("_NET_WORKAREA", {0, 0, 3200, 1040});
        pictures = box.makePictures({"1600x1000:radial-gradient:yellow-firebrick:jpg"});
        box.setInteger("ChangeOnStartup", 0);
        // Not black, so that the screenshots show where each monitor ends.
        box.setInteger("BackColor", 0x503020);
    }
    // The engine, once it has shown the picture.
    void startEngine() {
        engine = std::make_unique<Process>(box.engineCommand({"-next"}), box.root + "/engine");
        ASSERT_TRUE(box.waitForEngine(20s)) << engine->errors();
        ASSERT_TRUE(eventually([&] { return box.string("Current") == pictures[0]; }))
            << engine->errors();
    }
    testing::XvfbSession display{"3200x1200x24"};
    Sandbox box;
    std::vector<std::string> pictures;
    std::unique_ptr<Process> engine;
};

TEST_F(MonitorsE2E, EachMonitorItsOwnPictureRedoneWhenOneGoes) {
    ASSERT_NO_FATAL_FAILURE(startEngine());
    const auto left = reference(box, pictures[0], kLeft);
    const auto right = reference(box, pictures[0], kRight);
    std::vector<uint32_t> root = rootPixels();
    EXPECT_TRUE(shows(root, left, kLeft));
    EXPECT_TRUE(shows(root, right, kRight));
    EXPECT_EQ(root[std::size_t(1150) * kWhole.width + 2000], 0u) << "no monitor there: black";
    EXPECT_EQ(box.desktopValue("Wallpaper")->text, box.dataFolder + "Kestrine.bmp");
    EXPECT_TRUE(fs::exists(box.dataFolder + "Kestrine-right.bmp"));
    screenshot("monitors-each-fitted");

    // A monitor removed: within a second the one left shows the single-screen picture.
    const auto whole = reference(box, pictures[0], kWhole);
    const auto removed = std::chrono::steady_clock::now();
    ASSERT_EQ(runToEnd({"xrandr", "--delmonitor", "right"}), 0);
    EXPECT_TRUE(eventually([&] { return shows(rootPixels(), whole, kWhole); }, 1s))
        << engine->errors();
    EXPECT_LE(std::chrono::steady_clock::now() - removed, 1s);
    EXPECT_FALSE(fs::exists(box.dataFolder + "Kestrine-right.bmp")) << "stale files are removed";
    EXPECT_EQ(box.integer("ChangesCount"), 1) << "a new layout is no change";
    EXPECT_EQ(box.integer("Index"), 0);
}

TEST_F(MonitorsE2E, OneCanvasOfThePrimaryAsToday) {
    box.setInteger("MonitorMode", 0);
    ASSERT_NO_FATAL_FAILURE(startEngine());
    EXPECT_TRUE(shows(rootPixels(), reference(box, pictures[0], kWhole), kWhole));
    EXPECT_FALSE(fs::exists(box.dataFolder + "Kestrine-right.bmp"));
    screenshot("monitors-one-canvas");
}

TEST_F(MonitorsE2E, OnePictureAcrossAllMonitors) {
    box.setInteger("MonitorMode", 2);
    ASSERT_NO_FATAL_FAILURE(startEngine());
    // The bounding box of both monitors, 3200 x 1124, less the bar.
    const Geometry box3200{0, 0, 3200, 1124, "0,0,3200,1040"};
    const auto spanned = reference(box, pictures[0], box3200);
    ASSERT_TRUE(spanned);
    std::vector<uint32_t> root = rootPixels();
    // What each monitor shows is its part of the one picture.
    for (const Geometry& g : {kLeft, kRight})
        for (int y = 0; y < g.height; y += 7)
            for (int x = 0; x < g.width; x += 5)
                ASSERT_EQ(
                    root[std::size_t(g.y + y) * kWhole.width + std::size_t(g.x + x)],
                    spanned->rows[std::size_t(g.y + y) * spanned->width + std::size_t(g.x + x)])
                    << x << "," << y << " of the monitor at " << g.x;
    EXPECT_TRUE(fs::exists(box.dataFolder + "Kestrine.bmp"));
    screenshot("monitors-spanned");
}

// A landscape monitor and a portrait one: each shows the next picture of its shape.
TEST_F(MonitorsE2E, EachMonitorTheNextPictureOfItsShape) {
    ASSERT_EQ(runToEnd({"xrandr", "--delmonitor", "right"}), 0);
    ASSERT_EQ(runToEnd({"xrandr", "--setmonitor", "side", "900/238x1200/317+1920+0", "none"}), 0);
    setRootCardinals("_NET_WORKAREA", {0, 0, 3200, 1200});
    pictures =
        box.makePictures({"1600x1000:radial-gradient:yellow-firebrick:jpg",
                          "1200x800:gradient:red-blue:jpg", "700x1000:gradient:green-white:png"});
    box.setInteger("Index", 2);  // the next is the first
    box.setInteger("MonitorMode", 3);
    ASSERT_NO_FATAL_FAILURE(startEngine());
    const Geometry left{0, 0, 1920, 1080, "0,0,1920,1080"};
    const Geometry side{1920, 0, 900, 1200, "0,0,900,1200"};
    const std::vector<uint32_t> root = rootPixels();
    EXPECT_TRUE(shows(root, reference(box, pictures[0], left), left));
    EXPECT_TRUE(shows(root, reference(box, pictures[2], side), side)) << "the wide one passed over";
    EXPECT_EQ(box.string("CurrentMonitors"),
              "left\t" + pictures[0] + "\r\nside\t" + pictures[2] + "\r\n");
    EXPECT_EQ(box.integer("Index"), 2) << "the last picture used";
    EXPECT_TRUE(fs::exists(box.dataFolder + "Kestrine-side.bmp"));
    screenshot("monitors-own-pictures");
}

}  // namespace
}  // namespace kestrine::e2e
