// The backends with two monitors: the files they write and the commands
// they send.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

// A logical layout (GNOME's with a scaled monitor): A at scale 2 holds 4 x 2
// pixels on a 2 x 1 place, B at scale 1 its 3 x 2. The spanned picture is made
// at A's density, A's canvas whole and B's doubled, not A's corner cut out.
TEST(MonitorBitmaps, ScaledMonitorOfALogicalLayoutKeepsEveryPixel) {
    TwoMonitors t;
    t.write("a.bmp", 4, 2, [](uint32_t x, uint32_t y) { return 0x100u + y * 16 + x; });
    t.write("b.bmp", 3, 2, [](uint32_t x, uint32_t y) { return 0x200u + y * 16 + x; });
    const DesktopPictures logical = {
        5,
        2,
        {{"A", {0, 0, 2, 1}, t.path("a.bmp"), 0, 0, t.path("a.bmp"), true},
         {"B", {2, 0, 5, 2}, t.path("b.bmp"), 0, 0, t.path("b.bmp"), false}},
        t.path("spanned.bmp")};
    std::string error;
    CanvasFiles canvases;
    ASSERT_TRUE(writeSpannedFile(logical, canvases, error)) << error;
    EXPECT_EQ(t.pixels("spanned.bmp"),
              (std::vector<uint32_t>{
                  0x100, 0x101, 0x102, 0x103, 0x200, 0x200, 0x201, 0x201, 0x202, 0x202,  //
                  0x110, 0x111, 0x112, 0x113, 0x200, 0x200, 0x201, 0x201, 0x202, 0x202,  //
                  0,     0,     0,     0,     0x210, 0x210, 0x211, 0x211, 0x212, 0x212,  //
                  0,     0,     0,     0,     0x210, 0x210, 0x211, 0x211, 0x212, 0x212}));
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
        DesktopPictures named = spanned;
        named.monitors[1].name = "B\"]; throw 1; [\"";
        ASSERT_TRUE(makePlasmaSetter(r)->applyMonitors(named));
        ASSERT_EQ(r.calls.size(), 1u);
        const std::string& script = r.calls[0].back();
        // Each monitor's output name, logical geometry and own file; a name
        // stays a string whatever it holds.
        EXPECT_EQ(
            script.rfind("string:var shown = [{name: \"A\", x: 0, y: 0, w: 4, h: 2, image: \"" +
                             fileUri(a) +
                             "\"},{name: \"B\\\"]; throw 1; [\\\"\", x: 4, y: 1, w: 3, "
                             "h: 2, image: \"" +
                             fileUri(b) + "\"},];",
                         0),
            0u)
            << script;
        EXPECT_NE(script.find("screenForConnector(shown[j].name)"), std::string::npos);
        EXPECT_NE(script.find("var g = screenGeometry(screen);"), std::string::npos);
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

// A stand-in hyprctl on PATH that logs its arguments, one line a call, and
// answers as hyprctl does for the hyprpaper the file `mode` names.
struct FakeHyprctl {
    engine::test::TempDir bin;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    FakeHyprctl() {
        const std::string script = bin.path + "/hyprctl";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "echo \"$*\" >> \""
                              << bin.path
                              << "/log\"\n"
                                 "case $(cat \""
                              << bin.path
                              << "/mode\") in\n"
                                 "down) echo \"Couldn't connect to /run/user/1000/hypr/x/"
                                 ".hyprpaper.sock. (3)\"; exit 1 ;;\n"
                                 "new) case $2 in preload|unload) echo \"error: Unknown hyprpaper "
                                 "request\"; exit 0 ;; esac ;;\n"
                                 "refuse) [ $2 = wallpaper ] && { echo \"wallpaper failed (not "
                                 "preloaded)\"; exit 0; } ;;\n"
                                 "esac\n"
                                 "echo ok\n";
        chmod(script.c_str(), 0755);
        setenv("PATH", (bin.path + ":" + oldPath).c_str(), 1);
        mode("up");
    }
    ~FakeHyprctl() { setenv("PATH", oldPath.c_str(), 1); }
    void mode(const char* m) const { std::ofstream(bin.path + "/mode") << m << "\n"; }
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream log(engine::test::readFile(bin.path + "/log"));
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        std::ofstream emptied(bin.path + "/log", std::ios::trunc);
        return lines;
    }
};

// The pixels of an 8-bit RGB PNG without filters, as 0xRRGGBB.
std::vector<uint32_t> pngPixels(const std::string& path) {
    const std::string file = engine::test::readFile(path);
    if (file.size() < 33 || file.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return {};
    auto big32 = [&](std::size_t at) {
        return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
               uint32_t(uint8_t(file[at + 2])) << 8 | uint32_t(uint8_t(file[at + 3]));
    };
    const uint32_t w = big32(16), h = big32(20);
    std::string packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = big32(at);
        if (file.compare(at + 4, 4, "IDAT") == 0) packed += file.substr(at + 8, length);
        at += 12 + length;
    }
    std::string raw((1 + std::size_t(w) * 3) * h, '\0');
    uLongf size = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
        size != raw.size()) {
        return {};
    }
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < h; ++y) {
        const char* row = raw.data() + std::size_t(y) * (1 + w * 3);
        if (row[0] != 0) return {};
        for (uint32_t x = 0; x < w; ++x) {
            out.push_back(uint32_t(uint8_t(row[1 + 3 * x])) << 16 |
                          uint32_t(uint8_t(row[2 + 3 * x])) << 8 | uint8_t(row[3 + 3 * x]));
        }
    }
    return out;
}

// hyprpaper through a stand-in hyprctl with the answers of the real one: PNG
// files of a new name at every change (hyprpaper reads no BMP and keeps what it
// loaded by path), the ones no longer shown unloaded and removed.
TEST(WallpaperBackendsWithMonitors, HyprpaperThroughHyprctl) {
    FakeHyprctl hyprctl;
    TwoMonitors t;
    const DesktopPictures spanned = t.spanned();
    auto runner = makeProcessRunner();
    auto hypr = makeHyprpaperSetter(*runner, nullptr);
    // What an engine that ran before showed goes once this one shows its own.
    const std::string earlier = t.path("own-B-1-7.png");
    std::ofstream(earlier) << "png";
    ASSERT_TRUE(hypr->applyMonitors(spanned));
    std::vector<std::string> calls = hyprctl.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.back(), "hyprpaper unload " + earlier);
    EXPECT_FALSE(fs::exists(earlier));
    calls.pop_back();
    const std::string a = calls[0].substr(std::string("hyprpaper preload ").size());
    const std::string b = calls[1].substr(std::string("hyprpaper preload ").size());
    EXPECT_EQ(calls, (std::vector<std::string>{"hyprpaper preload " + a, "hyprpaper preload " + b,
                                               "hyprpaper wallpaper A," + a,
                                               "hyprpaper wallpaper B," + b}));
    EXPECT_EQ(a.rfind(t.path("own-A-"), 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 4), ".png");
    EXPECT_EQ(pngPixels(a),
              (std::vector<uint32_t>{0x00, 0x01, 0x02, 0x03, 0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(pngPixels(b), (std::vector<uint32_t>{0x14, 0x15, 0x16, 0x24, 0x25, 0x26}));

    ASSERT_TRUE(hypr->applyMonitors(spanned));
    calls = hyprctl.calls();
    ASSERT_EQ(calls.size(), 6u);
    const std::string a2 = calls[0].substr(std::string("hyprpaper preload ").size());
    EXPECT_NE(a2, a) << "the same path again would show what hyprpaper loaded before";
    EXPECT_EQ(calls[4], "hyprpaper unload " + a);
    EXPECT_EQ(calls[5], "hyprpaper unload " + b);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(pngPixels(a2).size(), 8u);

    // A monitor refused: what was loaded for it goes again, the change fails.
    hyprctl.mode("refuse");
    EXPECT_FALSE(hypr->applyMonitors(spanned));
    calls = hyprctl.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].rfind("hyprpaper unload ", 0), 0u);
    EXPECT_EQ(calls[4].rfind("hyprpaper unload ", 0), 0u);
    EXPECT_TRUE(fs::exists(a2)) << "the pictures shown stay";

    // A hyprpaper without preload takes the wallpaper alone.
    hyprctl.mode("new");
    EXPECT_TRUE(hypr->applyMonitors(spanned));
    calls = hyprctl.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].rfind("hyprpaper wallpaper A," + t.path("own-A-"), 0), 0u) << calls[1];

    // Not running and nothing else to draw: the change fails, no file left.
    hyprctl.mode("down");
    auto alone = makeHyprpaperSetter(*runner, nullptr);
    EXPECT_FALSE(alone->applyMonitors(spanned));
    EXPECT_EQ(hyprctl.calls().size(), 1u);
    std::size_t pngs = 0;
    for (const auto& e : fs::directory_iterator(t.dir.path)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 2u) << "only the files the first setter shows";

    DesktopPictures hostile = spanned;
    hostile.monitors[1].name = "B,/etc/passwd";
    hyprctl.mode("up");
    EXPECT_FALSE(hypr->applyMonitors(hostile));
    EXPECT_TRUE(hyprctl.calls().empty()) << "a monitor name with a comma is never sent";
}

// Not running, with the layer shell: owned swaybg clients draw instead.
TEST(WallpaperBackendsWithMonitors, HyprpaperNotRunningFallsThroughToOwnedSwaybg) {
    FakeHyprctl hyprctl;
    hyprctl.mode("down");
    TwoMonitors t;
    const std::string swaybg = hyprctl.bin.path + "/fake-swaybg";
    std::ofstream(swaybg) << "#!/bin/sh\necho \"$*\" >> \"" << hyprctl.bin.path
                          << "/swaybg.log\"\ncat \"$4\" > /dev/null\nexec sleep 30\n";
    chmod(swaybg.c_str(), 0755);
    auto runner = makeProcessRunner();
    auto hypr = makeHyprpaperSetter(*runner, makeSwaybgSetter(swaybg));
    const DesktopPictures spanned = t.spanned();
    ASSERT_TRUE(hypr->applyMonitors(spanned));
    std::vector<std::string> started;
    std::istringstream log(engine::test::readFile(hyprctl.bin.path + "/swaybg.log"));
    for (std::string line; std::getline(log, line);) started.push_back(line);
    std::sort(started.begin(), started.end());  // started side by side
    EXPECT_EQ(started, (std::vector<std::string>{"-o A -i " + t.path("own-A.bmp") + " -m fill",
                                                 "-o B -i " + t.path("own-B.bmp") + " -m fill"}));
    hypr.reset();
}

// Plasma's script run by a JavaScript engine against a shell of the given
// screens and desktops, as the scripting API of Plasma 5.27 describes them.
class ScriptedShell final : public ProgramRunner {
  public:
    explicit ScriptedShell(std::string shell) : shell_(std::move(shell)) {}
    ProgramResult run(const Argv& argv) override {
        const std::string script = argv.back().substr(std::string("string:").size());
        shown =
            real_->run({"node", "-e",
                        shell_ + script +
                            ";console.log(made.map(function(d) {"
                            " return d.screen + '=' + d.image.split('/').pop(); }).join(' '))"});
        return shown;
    }
    bool available(const std::string&) override { return true; }
    ProgramResult shown;  // the last script's: each desktop's screen and file

  private:
    std::string shell_;
    std::unique_ptr<ProgramRunner> real_ = makeProcessRunner();
};

TEST(WallpaperBackendsWithMonitors, PlasmaMatchesEachDesktopToItsMonitor) {
    if (!makeProcessRunner()->available("node")) GTEST_SKIP() << "no JavaScript engine (node)";
    struct Case {
        const char* what;
        const char* screens;  // connector, logical x, y, width, height
        bool named;           // the shell maps connector names to screens
        const char* desktops;
        bool shown;
        const char* images;  // each desktop's screen and file
    };
    // Monitor A is 4 x 2 at the origin, B 3 x 2 at (4, 1).
    const Case cases[] = {
        {"by name", "['A',0,0,4,2],['B',4,1,3,2]", true, "0,1", true, "0=a.bmp 1=b.bmp"},
        {"the name wins over the geometry", "['B',0,0,4,2],['A',4,1,3,2]", true, "0,1", true,
         "0=b.bmp 1=a.bmp"},
        {"names the shell does not know: the logical geometry", "['X',0,0,4,2],['Y',4,1,3,2]", true,
         "1,0", true, "1=b.bmp 0=a.bmp"},
        {"a shell without names: the logical geometry", "['A',0,0,4,2],['B',4,1,3,2]", false, "0,1",
         true, "0=a.bmp 1=b.bmp"},
        {"neither: the primary's", "['X',0,0,8,8],['Y',8,0,8,8]", true, "0,1", true,
         "0=a.bmp 1=a.bmp"},
        {"a desktop on no screen: the primary's", "['A',0,0,4,2],['B',4,1,3,2]", true, "1,-1", true,
         "1=b.bmp -1=a.bmp"},
        {"no desktop on a screen: nothing shown", "['A',0,0,4,2]", true, "-1", false, ""},
        {"no desktop at all", "['A',0,0,4,2]", true, "", false, ""},
    };
    for (const Case& c : cases) {
        TwoMonitors t;
        std::string shell = std::string("var screens = [") + c.screens +
                            "];"
                            "function screenGeometry(i) { var s = screens[i];"
                            " return {x: s[1], y: s[2], width: s[3], height: s[4]}; }"
                            "var made = [" +
                            c.desktops +
                            "].map(function(screen) { var d = {screen: screen, image: ''};"
                            " d.writeConfig = function(key, value) {"
                            "  if (key == 'Image') d.image = value; };"
                            " return d; });"
                            "function desktops() { return made; }";
        if (c.named) {
            shell +=
                "function screenForConnector(name) {"
                " for (var i = 0; i < screens.length; i++) if (screens[i][0] == name) return i;"
                " return -1; }";
        }
        ScriptedShell plasma(shell);
        EXPECT_EQ(makePlasmaSetter(plasma)->applyMonitors(t.each()), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(plasma.shown.output, std::string(c.images) + "\n") << c.what;
        }
    }
}

}  // namespace
}  // namespace kestrine::platform
