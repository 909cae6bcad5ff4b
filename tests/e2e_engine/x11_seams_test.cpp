// The X11 seams against a real X server: the root window's wallpaper and the
// application in front.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>

#include "platform/foreground_app.h"
#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"
#include "tests/common_store/test_support.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;

struct RootProperties {
    uint32_t rootPixmap = 0, esetroot = 0;
};

RootProperties rootProperties() {
    RootProperties out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto read = [&](const char* name) {
        auto* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
        uint32_t v = 0;
        if (a && a->atom) {
            auto* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
            if (p && xcb_get_property_value_length(p) == 4)
                std::memcpy(&v, xcb_get_property_value(p), 4);
            free(p);
        }
        free(a);
        return v;
    };
    out.rootPixmap = read("_XROOTPMAP_ID");
    out.esetroot = read("ESETROOT_PMAP_ID");
    xcb_disconnect(c);
    return out;
}

bool pixmapExists(uint32_t pixmap) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr);
    bool exists = g != nullptr;
    free(g);
    xcb_disconnect(c);
    return exists;
}

// A bottom-up 32-bit file rewritten with a negative height and its rows reversed.
void storeRowsFromTheTop(const std::string& path) {
    std::string bytes = testing::ReadBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    auto le32 = [&](std::size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const uint32_t offset = le32(10), width = le32(18), height = le32(22);
    const std::size_t stride = std::size_t(width) * 4;
    ASSERT_EQ(bytes.size(), offset + stride * height);
    std::string flipped = bytes.substr(0, offset);
    for (uint32_t y = height; y-- > 0;) flipped += bytes.substr(offset + y * stride, stride);
    const int32_t negative = -int32_t(height);
    std::memcpy(flipped.data() + 22, &negative, 4);
    testing::WriteBytes(path, flipped);
}

TEST(X11Seams, RootWindowShowsTheBitmapAndReleasesThePreviousOne) {
    testing::XvfbSession x("320x240x24");
    Sandbox box;
    struct Case {
        const char* generator;
        // BMP3 is the plain 24-bit kind, BMP the 32-bit one with masks; "library" the
        // image library's own plain 32-bit file, "top-down" the same with its rows
        // stored from the top.
        std::string format;
    };
    const Case cases[] = {{"gradient:red-blue", "BMP3"},
                          {"plasma:fractal", "BMP3"},
                          {"pattern:checkerboard", "BMP"},
                          {"plasma:fractal", "library"},
                          {"gradient:yellow-navy", "top-down"}};
    auto setter = platform::makeX11RootSetter();
    uint32_t previous = 0;
    for (const Case& c : cases) {
        std::string bmp = box.root + "/wall.bmp";
        if (c.format == "library" || c.format == "top-down") {
            std::string png = box.root + "/wall.png";
            ASSERT_EQ(runToEnd({"convert", "-size", "320x240", c.generator, png}), 0);
            ASSERT_EQ(runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", png, bmp,
                                "--screen", "320x240"}),
                      0);
            if (c.format == "top-down") storeRowsFromTheTop(bmp);
        } else {
            ASSERT_EQ(runToEnd({"convert", "-size", "320x240", c.generator, "-alpha", "off",
                                c.format + ":" + bmp}),
                      0);
        }
        std::string error;
        auto want = platform::readBmpFile(bmp, error);
        ASSERT_TRUE(want) << c.generator << ": " << error;
        ASSERT_TRUE(setter->apply(bmp)) << c.generator;
        EXPECT_EQ(rootPixels(), want->rows) << c.generator;
        RootProperties p = rootProperties();
        EXPECT_NE(p.rootPixmap, 0u);
        EXPECT_EQ(p.rootPixmap, p.esetroot);
        EXPECT_TRUE(pixmapExists(p.rootPixmap)) << "kept after its connection closed";
        if (previous) {
            EXPECT_FALSE(pixmapExists(previous)) << "the previous pixmap is released";
        }
        previous = p.rootPixmap;
    }
    EXPECT_FALSE(setter->apply(box.root + "/missing.bmp"));
}

// Several monitors on the root: each one's part of its canvas where it lies, cut
// to the canvas and the root, the primary over the others, black where none is;
// the same root picture whether the canvases are the library's own 32-bit files
// or plain 24-bit ones.
TEST(X11Seams, RootWindowShowsEachMonitorsPartOfItsCanvas) {
    testing::XvfbSession x("320x240x24");
    Sandbox box;
    // Every pixel of a canvas its own colour, so a part off by one shows.
    auto canvas = [&](const std::string& name, uint32_t w, uint32_t h, uint32_t seed) {
        platform::BmpPixels p{w, h, std::vector<uint32_t>(std::size_t(w) * h)};
        for (std::size_t i = 0; i < p.rows.size(); ++i)
            p.rows[i] = uint32_t(i * 2654435761u + seed) & 0xFFFFFFu;
        const std::string path = box.root + "/" + name + ".bmp";
        std::string error;
        EXPECT_TRUE(platform::writeBmpFile(path, p, error)) << error;
        return path;
    };
    const std::string a = canvas("a", 200, 240, 1), b = canvas("b", 120, 80, 2);
    const std::string span = canvas("span", 320, 240, 3);
    const std::string plain = box.root + "/plain.bmp";
    ASSERT_EQ(runToEnd({"convert", span, "-alpha", "off", "BMP3:" + plain}), 0);
    using platform::MonitorPicture;
    struct Case {
        const char* what;
        std::vector<MonitorPicture> monitors;
    };
    const Case cases[] = {
        {"primary over the other, a canvas smaller than its monitor, one off the root",
         {MonitorPicture{"P", {150, 60, 300, 160}, b, 0, 0, "", true},
          MonitorPicture{"L", {0, 0, 200, 240}, a, 0, 0, "", false},
          MonitorPicture{"R", {280, 200, 400, 300}, a, 10, 20, "", false}}},
        {"one canvas for both, each its own part of it",
         {MonitorPicture{"P", {0, 0, 160, 120}, span, 0, 0, "", true},
          MonitorPicture{"S", {160, 120, 320, 240}, span, 160, 120, "", false}}},
        {"a 24-bit canvas among them",
         {MonitorPicture{"P", {0, 0, 160, 240}, plain, 0, 0, "", true},
          MonitorPicture{"S", {160, 0, 320, 240}, a, 40, 0, "", false}}},
    };
    auto setter = platform::makeX11RootSetter();
    for (const Case& c : cases) {
        platform::DesktopPictures pictures{320, 240, c.monitors, ""};
        std::string error;
        platform::CanvasFiles files;
        const auto want = platform::composeMonitors(pictures, 320, 240, 0, 0, files, error);
        ASSERT_TRUE(want) << c.what << ": " << error;
        ASSERT_TRUE(setter->applyMonitors(pictures)) << c.what;
        EXPECT_EQ(rootPixels(), want->rows) << c.what;
    }
    platform::DesktopPictures missing{
        320,
        240,
        {MonitorPicture{"P", {0, 0, 320, 240}, box.root + "/none.bmp", 0, 0, "", true}},
        ""};
    EXPECT_FALSE(setter->applyMonitors(missing));
}

// A desktop whose helper refuses the picture (its shell not running): on X the
// root window shows it instead; under Wayland that root window is XWayland's,
// which nobody sees, so the refusal must stay a refusal.
TEST(X11Seams, RefusedPictureFallsBackToTheRootWindowOnlyOnX) {
    testing::XvfbSession x("320x240x24");
    Sandbox box;
    const std::string bmp = box.root + "/wall.bmp";
    ASSERT_EQ(runToEnd({"convert", "-size", "320x240", "plasma:fractal", "BMP3:" + bmp}), 0);
    class RefusingRunner final : public platform::ProgramRunner {
      public:
        platform::ProgramResult run(const std::vector<std::string>&) override {
            return {true, 1, ""};
        }
        bool available(const std::string&) override { return true; }
    } refusing;
    struct Case {
        platform::DesktopEnvironment env;
        bool wantShown;
    };
    const Case cases[] = {{{"KDE", "", false, true, false}, true},
                          {{"KDE", "", false, true, true}, false},
                          {{"sway", "", true, true, false}, false},
                          {{"", "sway", false, true, false}, false}};
    for (const Case& c : cases) {
        const uint32_t before = rootProperties().rootPixmap;
        auto setter = platform::makeWallpaperSetter(c.env, refusing);
        EXPECT_EQ(setter->apply(bmp), c.wantShown) << c.env.currentDesktop << c.env.haveWayland;
        EXPECT_EQ(rootProperties().rootPixmap != before, c.wantShown) << c.env.currentDesktop;
    }
}

TEST(X11Seams, ApplicationInFront) {
    testing::XvfbSession x("320x240x24");
    Sandbox box;
    auto front = platform::makeForegroundApplication();
    EXPECT_EQ(front->path(), "") << "no active window";
    std::string guard = std::filesystem::canonical(GUARD_WINDOW).string();
    {
        Process window({guard}, box.root + "/window");
        ASSERT_TRUE(eventually([&] { return window.output() == "ready\n"; }));
        EXPECT_EQ(front->path(), guard);
        window.signal(SIGKILL);
        window.wait(5s);
    }
    EXPECT_EQ(front->path(), "") << "the active window is gone";
    unsetenv("DISPLAY");
    EXPECT_EQ(front->path(), "") << "no display";
}

// The top-level window whose WM_CLASS names `name`; 0 when there is none.
uint32_t topLevelOfClass(xcb_connection_t* c, const std::string& name) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    uint32_t found = 0;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_window_t w = xcb_query_tree_children(tree)[i];
        auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (p) {
            std::string text(static_cast<const char*>(xcb_get_property_value(p)),
                             std::size_t(xcb_get_property_value_length(p)));
            if (text.find(name + '\0') != std::string::npos) found = w;
        }
        free(p);
    }
    free(tree);
    return found;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    auto* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t atom = a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(a);
    return atom;
}

// A client that sets no _NET_WM_PID is still named, by the X server's own
// knowledge of the process behind the connection.
TEST(X11Seams, ApplicationInFrontWithoutItsPidProperty) {
    testing::XvfbSession x("320x240x24");
    Sandbox box;
    const std::string xeyes = std::filesystem::canonical("/usr/bin/xeyes").string();
    Process eyes({xeyes}, box.root + "/xeyes");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    uint32_t window = 0;
    ASSERT_TRUE(eventually([&] { return (window = topLevelOfClass(c, "xeyes")) != 0; }))
        << eyes.errors();
    auto* pid = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atomNamed(c, "_NET_WM_PID"), XCB_ATOM_ANY, 0, 1),
        nullptr);
    ASSERT_TRUE(pid);
    EXPECT_EQ(pid->type, xcb_atom_t(XCB_ATOM_NONE)) << "the window must lack the property";
    free(pid);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atomNamed(c, "_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    auto front = platform::makeForegroundApplication();
    EXPECT_EQ(front->path(), xeyes);
    EXPECT_TRUE(front->told());
    eyes.signal(SIGKILL);
    eyes.wait(5s);
    EXPECT_EQ(front->path(), "") << "its client is gone";
    xcb_disconnect(c);
}

}  // namespace
}  // namespace kestrine::e2e
