// The backends with two monitors: the files they write and the commands
// they send.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"
#include "tests/engine/recording_runner.h"
#include "tests/engine/temp_dir.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

// Monitor A (4 x 2, primary) at the origin, B (3 x 2) right of it one row lower.
struct TwoMonitors {
    engine::test::TempDir dir;
    std::string path(const char* name) const { return dir.path + "/" + name; }

    void write(const char* name, uint32_t w, uint32_t h, uint32_t (*pixel)(uint32_t, uint32_t)) {
        BmpPixels p{w, h, {}};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) p.rows.push_back(pixel(x, y));
        std::string error;
        ASSERT_TRUE(writeBmpFile(path(name), p, error)) << error;
    }

    // Each monitor its own canvas.
    DesktopPictures each() {
        write("a.bmp", 4, 2, [](uint32_t, uint32_t) { return 0x111111u; });
        write("b.bmp", 3, 2, [](uint32_t, uint32_t) { return 0x222222u; });
        return {7,
                3,
                {{"A", {0, 0, 4, 2}, path("a.bmp"), 0, 0, path("a.bmp"), true},
                 {"B", {4, 1, 7, 3}, path("b.bmp"), 0, 0, path("b.bmp"), false}},
                path("spanned.bmp")};
    }
    // One canvas across both, every pixel telling where it came from.
    DesktopPictures spanned() {
        write("all.bmp", 7, 3, [](uint32_t x, uint32_t y) { return y * 16 + x; });
        return {7,
                3,
                {{"A", {0, 0, 4, 2}, path("all.bmp"), 0, 0, path("own-A.bmp"), true},
                 {"B", {4, 1, 7, 3}, path("all.bmp"), 4, 1, path("own-B.bmp"), false}},
                path("all.bmp")};
    }
    std::vector<uint32_t> pixels(const char* name) const {
        std::string error;
        auto p = readBmpFile(path(name), error);
        return p ? p->rows : std::vector<uint32_t>{};
    }
};

TEST(MonitorBitmaps, CutsAndCompositions) {
    TwoMonitors t;
    std::string error;
    CanvasFiles canvases;
    DesktopPictures each = t.each();
    ASSERT_TRUE(writeSpannedFile(each, canvases, error)) << error;
    const uint32_t A = 0x111111, B = 0x222222;
    EXPECT_EQ(t.pixels("spanned.bmp"), (std::vector<uint32_t>{A, A, A, A, 0, 0, 0,  //
                                                              A, A, A, A, B, B, B,  //
                                                              0, 0, 0, 0, B, B, B}))
        << "the bounding box, black where no monitor is";
    EXPECT_TRUE(writeOwnFile(each, each.monitors[1], canvases, error));
    EXPECT_FALSE(fs::exists(t.path("own-B.bmp")));

    DesktopPictures spanned = t.spanned();
    CanvasFiles fresh;
    ASSERT_TRUE(writeOwnFile(spanned, spanned.monitors[1], fresh, error)) << error;
    EXPECT_EQ(t.pixels("own-B.bmp"), (std::vector<uint32_t>{0x14, 0x15, 0x16, 0x24, 0x25, 0x26}));
    ASSERT_TRUE(writeSpannedFile(spanned, fresh, error));
    EXPECT_EQ(t.pixels("all.bmp").size(), 21u) << "a canvas that already spans is left alone";

    // A canvas that is not there: nothing is written.
    DesktopPictures broken = each;
    broken.monitors[1].canvas = t.path("none.bmp");
    broken.spannedFile = t.path("not-written.bmp");
    CanvasFiles missing;
    EXPECT_FALSE(writeSpannedFile(broken, missing, error));
    EXPECT_FALSE(fs::exists(t.path("not-written.bmp")));
}

TEST(WallpaperBackendsWithMonitors, ArgumentVectors) {
    TwoMonitors t;
    const DesktopPictures spanned = t.spanned();
    const std::string a = t.path("own-A.bmp"), b = t.path("own-B.bmp");
    {
        RecordingRunner r;
        r.answers = {{{"xfconf-query", "-c", "xfce4-desktop", "-l"},
                      "/backdrop/screen0/monitorA/workspace0/last-image\n"
                      "/backdrop/screen0/monitorA/workspace1/last-image\n"
                      "/backdrop/screen0/monitor0/workspace0/last-image\n"}};
        ASSERT_TRUE(makeXfceSetter(r)->applyMonitors(spanned));
        auto set = [](const std::string& prop, const std::string& file) {
            return Argv{"xfconf-query", "-c", "xfce4-desktop", "-p", prop, "-s", file};
        };
        std::vector<Argv> sets;
        for (const Argv& c : r.calls)
            if (c.size() >= 7) sets.push_back(c);
        EXPECT_EQ(sets, (std::vector<Argv>{
                            set("/backdrop/screen0/monitorA/workspace0/last-image", a),
                            set("/backdrop/screen0/monitorA/workspace1/last-image", a),
                            set("/backdrop/screen0/monitor0/workspace0/last-image", a),
                            {"xfconf-query", "-c", "xfce4-desktop", "-p",
                             "/backdrop/screen0/monitorB/workspace0/last-image", "-n", "-t",
                             "string", "-s", b},
                        }));
        EXPECT_EQ(t.pixels("own-A.bmp").size(), 8u);
        EXPECT_EQ(t.pixels("own-B.bmp").size(), 6u);
    }
    {
        RecordingRunner r;
        ASSERT_TRUE(makeSwaySetter(r)->applyMonitors(spanned));
        EXPECT_EQ(r.calls, (std::vector<Argv>{
                               {"swaymsg", "output", "\"A\"", "bg", "\"" + a + "\"", "fill"},
                               {"swaymsg", "output", "\"B\"", "bg", "\"" + b + "\"", "fill"}}));
        DesktopPictures hostile = spanned;
        hostile.monitors[1].name = "B\"; exec rm -rf ~; \"";
        EXPECT_FALSE(makeSwaySetter(r)->applyMonitors(hostile));
        EXPECT_EQ(r.calls.size(), 2u) << "a name sway's quoting cannot carry is never sent";
    }
    {
        RecordingRunner r;
        ASSERT_TRUE(makePlasmaSetter(r)->applyMonitors(spanned));
        ASSERT_EQ(r.calls.size(), 1u);
        const std::string& script = r.calls[0].back();
        EXPECT_EQ(
            script.rfind("string:var shown = [{x: 0, y: 0, w: 4, h: 2, image: \"" + fileUri(a) +
                             "\"},{x: 4, y: 1, w: 3, h: 2, image: \"" + fileUri(b) + "\"},];",
                         0),
            0u)
            << script;
        EXPECT_NE(script.find("var g = screenGeometry(d.screen);"), std::string::npos);
        EXPECT_NE(script.find("d.writeConfig(\"Image\", image);"), std::string::npos);
    }
}

// GNOME spans one picture of both monitors, through real gsettings.
TEST(WallpaperBackendsWithMonitors, GnomeSpansThroughRealGSettings) {
    TwoMonitors t;
    setenv("XDG_CONFIG_HOME", t.dir.path.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    auto real = makeProcessRunner();
    if (!real->available("gsettings")) GTEST_SKIP() << "gsettings not installed";
    auto get = [&](const char* key) {
        return real->run({"gsettings", "get", "org.gnome.desktop.background", key}).output;
    };
    auto gnome = makeGSettingsSetter(*real, GSettingsFlavour::Gnome);
    ASSERT_TRUE(gnome->applyMonitors(t.each()));
    EXPECT_EQ(get("picture-uri"), "'" + fileUri(t.path("spanned.bmp")) + "'\n");
    EXPECT_EQ(get("picture-uri-dark"), "'" + fileUri(t.path("spanned.bmp")) + "'\n");
    EXPECT_EQ(get("picture-options"), "'spanned'\n");
    EXPECT_EQ(t.pixels("spanned.bmp").size(), 21u);

    ASSERT_TRUE(gnome->applyMonitors(t.spanned()));
    EXPECT_EQ(get("picture-uri"), "'" + fileUri(t.path("all.bmp")) + "'\n");
    ASSERT_TRUE(gnome->apply(t.path("a.bmp")));
    EXPECT_EQ(get("picture-options"), "'stretched'\n") << "one screen: as before";
    unsetenv("GSETTINGS_BACKEND");
}

}  // namespace
}  // namespace kestrine::platform
