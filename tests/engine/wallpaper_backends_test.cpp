#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "tests/engine/recording_runner.h"
#include "tests/engine/temp_dir.h"
#include "tests/support/listening_socket.h"

namespace kestrine::platform {
namespace {

TEST(WallpaperTextForms, EscapeWhatTheirReadersWouldMisread) {
    EXPECT_EQ(fileUri("/home/u/.local/share/kestrine/Kestrine.bmp"),
              "file:///home/u/.local/share/kestrine/Kestrine.bmp");
    EXPECT_EQ(fileUri("/a b/'x'\"%\xD0\x96"), "file:///a%20b/%27x%27%22%25%D0%96");
    EXPECT_EQ(gvariantString("it's \\ ok"), "'it\\'s \\\\ ok'");
    EXPECT_EQ(scriptString("a\"b\\c\n"), "\"a\\\"b\\\\c\\x0A\"");
}

TEST(WallpaperBackends, ArgumentVectors) {
    const std::string bmp = "/home/u/.local/share/kestrine/Kestrine.bmp";
    {
        RecordingRunner r;
        r.answers = {{{"xfconf-query", "-c", "xfce4-desktop", "-l"},
                      "/backdrop/screen0/monitorVGA-1/workspace0/last-image\n"
                      "/backdrop/screen0/monitorVGA-1/workspace0/image-style\n"
                      "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"}};
        EXPECT_TRUE(makeXfceSetter(r)->apply(bmp));
        std::vector<Argv> want = {
            {"xfconf-query", "-c", "xfce4-desktop", "-l"},
            {"xfconf-query", "-c", "xfce4-desktop", "-p",
             "/backdrop/screen0/monitorVGA-1/workspace0/last-image"},
            {"xfconf-query", "-c", "xfce4-desktop", "-p",
             "/backdrop/screen0/monitorVGA-1/workspace0/last-image", "-s", bmp},
            {"xfconf-query", "-c", "xfce4-desktop", "-p",
             "/backdrop/screen0/monitorHDMI-1/workspace1/last-image"},
            {"xfconf-query", "-c", "xfce4-desktop", "-p",
             "/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "-s", bmp},
        };
        EXPECT_EQ(r.calls, want);
    }
    {
        RecordingRunner r;
        r.answers = {{{"xfconf-query", "-c", "xfce4-desktop", "-p"}, bmp + "\n"},
                     {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
                      "/backdrop/screen0/monitor0/workspace0/last-image\n"}};
        EXPECT_TRUE(makeXfceSetter(r)->apply(bmp));
        ASSERT_EQ(r.calls.size(), 4u);
        EXPECT_EQ(r.calls[2], (Argv{"xfconf-query", "-c", "xfce4-desktop", "-p",
                                    "/backdrop/screen0/monitor0/workspace0/last-image", "-s", ""}))
            << "an unchanged image is cleared first so the desktop reloads it";
    }
    {
        // sway expands the file name as a shell word: what would change it is never
        // sent; such a file is shown through a link of a plain name in the runtime folder.
        const engine::test::TempDir runtime;
        const char* before = getenv("XDG_RUNTIME_DIR");
        const std::string saved = before ? before : "";
        setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
        const std::string link = runtime.path + "/kestrine/sway-bg-0.bmp";
        struct Case {
            const char* path;
            bool plain;
        };
        const Case cases[] = {
            {"/home/u/my pictures/K.bmp", true},
            {"/home/u/two  spaces/\xD0\x96, x+y=1@h:2%/K.bmp", true},
            {"/home/u/a\"; exit\"/K.bmp", false},
            {"/home/u/$(touch x)/K.bmp", false},
            {"/home/u/`id`/K.bmp", false},
            {"/home/$USER/K.bmp", false},
            {"/home/u/o'brien/K.bmp", false},
            {"/home/u/back\\slash/K.bmp", false},
            {"/home/u/tab\there/K.bmp", false},
            {"/home/u/[ab]*?/K.bmp", false},
            {"/home/u/a;b/K.bmp", false},
            {"/home/u/a ~root/K.bmp", false},
        };
        for (const Case& c : cases) {
            RecordingRunner r;
            EXPECT_TRUE(makeSwaySetter(r)->apply(c.path)) << c.path;
            const std::string sent = c.plain ? c.path : link;
            const std::vector<Argv> want = {
                {"swaymsg", "output", "*", "bg", "\"" + sent + "\"", "fill"}};
            EXPECT_EQ(r.calls, want) << c.path;
            if (!c.plain) {
                EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.path);
            }
        }
        // An output name cannot be linked: refused.
        RecordingRunner r;
        DesktopPictures pictures;
        pictures.monitors.push_back({});
        pictures.monitors[0].name = "HDMI-$(id)";
        EXPECT_FALSE(makeSwaySetter(r)->applyMonitors(pictures));
        EXPECT_TRUE(r.calls.empty());
        if (saved.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        }
    }
    {
        RecordingRunner r;
        EXPECT_TRUE(makePlasmaSetter(r)->apply("/home/u/it\"s/K.bmp"));
        ASSERT_EQ(r.calls.size(), 1u);
        const Argv& a = r.calls[0];
        ASSERT_EQ(a.size(), 8u);
        EXPECT_EQ(Argv(a.begin(), a.end() - 1),
                  (Argv{"dbus-send", "--session", "--type=method_call", "--print-reply",
                        "--dest=org.kde.plasmashell", "/PlasmaShell",
                        "org.kde.PlasmaShell.evaluateScript"}));
        // One picture for every desktop: no name or geometry to match.
        EXPECT_EQ(a[7].rfind("string:var shown = [{name: \"\", x: 0, y: 0, w: 0, h: 0, image: "
                             "\"file:///home/u/it%22s/K.bmp\"}];",
                             0),
                  0u)
            << a[7];
    }
}

TEST(WallpaperBackends, FactoryPicksByDesktopAndWhatIsInstalled) {
    struct Case {
        const char* desktop;
        const char* forced;
        bool swaySocket;
        std::set<std::string> installed;
        std::string want;
    };
    const Case cases[] = {
        {"GNOME", "", false, {"gsettings"}, "gnome"},
        {"ubuntu:GNOME", "", false, {"gsettings"}, "gnome"},
        {"Budgie:GNOME", "", false, {"gsettings"}, "gnome"},
        {"GNOME", "", false, {}, "x11"},
        {"X-Cinnamon", "", false, {"gsettings"}, "cinnamon"},
        {"MATE", "", false, {"gsettings"}, "mate"},
        {"XFCE", "", false, {"xfconf-query"}, "xfce"},
        {"KDE", "", false, {"dbus-send"}, "plasma"},
        {"sway", "", false, {"swaymsg"}, "sway"},
        {"", "", true, {"swaymsg"}, "sway"},
        {"", "", false, {"gsettings", "swaymsg"}, "x11"},
        {"LXQt", "", false, {"gsettings"}, "x11"},
        {"GNOME", "x11", false, {"gsettings"}, "x11"},
        {"", "xfce", false, {}, "xfce"},
    };
    for (const Case& c : cases) {
        RecordingRunner r;
        r.installed = c.installed;
        DesktopEnvironment env{c.desktop, c.forced, c.swaySocket, true};
        EXPECT_EQ(makeWallpaperSetter(env, r)->name(), c.want) << c.desktop << "/" << c.forced;
    }
}

// Under Wayland the X root window is XWayland's, which nobody sees: a desktop
// without a backend of its own gets swaybg where the compositor has the layer
// shell, else a setter that refuses every change, never the root window.
TEST(WallpaperBackends, FactoryUnderWaylandNeverPicksTheRootWindow) {
    struct Case {
        const char* desktop;
        const char* forced;
        bool hyprland, layerShell;
        std::set<std::string> installed;
        std::string want;  // "" for a desktop nobody serves
    };
    const Case cases[] = {
        {"labwc:wlroots", "", false, true, {"swaybg"}, "swaybg"},
        {"river", "", false, true, {"swaybg"}, "swaybg"},
        {"", "", false, true, {"swaybg"}, "swaybg"},
        {"labwc", "", false, true, {}, ""},
        {"weston", "", false, false, {"swaybg"}, ""},
        {"GNOME", "", false, false, {}, ""},
        {"KDE", "", false, false, {}, ""},
        {"GNOME", "", false, false, {"gsettings"}, "gnome"},
        {"sway", "", false, true, {"swaymsg", "swaybg"}, "sway"},
        {"Hyprland", "", false, true, {"hyprctl", "swaybg"}, "hyprland"},
        {"", "", true, true, {"hyprctl"}, "hyprland"},
        {"Hyprland", "", false, true, {"swaybg"}, "swaybg"},
        {"Hyprland", "", false, false, {}, ""},
        {"sway", "swaybg", false, true, {}, "swaybg"},
        {"labwc", "hyprland", false, true, {}, "hyprland"},
    };
    for (const Case& c : cases) {
        RecordingRunner r;
        r.installed = c.installed;
        DesktopEnvironment env{c.desktop, c.forced, false, true, true, c.hyprland, c.layerShell};
        auto setter = makeWallpaperSetter(env, r);
        const std::string label = std::string(c.desktop) + "/" + c.forced;
        if (c.want.empty()) {
            EXPECT_FALSE(setter->unserved().empty()) << label << ": " << setter->name();
            EXPECT_FALSE(setter->apply("/k.bmp")) << label;
        } else {
            EXPECT_EQ(setter->name(), c.want) << label;
            EXPECT_EQ(setter->unserved(), "") << label;
        }
    }
}

// WAYLAND_DISPLAY left behind in an X11 session, naming no socket or one that
// never answers, is no Wayland session: the root window stays the fallback.
TEST(WallpaperBackends, WaylandSessionOnlyWhereACompositorAnswers) {
    engine::test::TempDir dir;
    const std::string mute = dir.path + "/wayland-mute";
    const int fd = testing::ListenAt(mute, 4);
    ASSERT_GE(fd, 0);
    const char* old = std::getenv("WAYLAND_DISPLAY");
    const std::string saved = old ? old : "";
    for (const std::string& display : {dir.path + "/wayland-none", mute}) {
        setenv("WAYLAND_DISPLAY", display.c_str(), 1);
        // Shared, so a question still held past the deadline has its promise.
        auto asked = std::make_shared<std::promise<DesktopEnvironment>>();
        std::future<DesktopEnvironment> answer = asked->get_future();
        std::thread([asked] { asked->set_value(DesktopEnvironment::fromProcess()); }).detach();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << display << " held the question";
        const DesktopEnvironment env = answer.get();
        EXPECT_FALSE(env.haveWayland) << display;
        EXPECT_FALSE(env.haveLayerShell) << display;
    }
    close(fd);
    if (old) {
        setenv("WAYLAND_DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("WAYLAND_DISPLAY");
    }
}

// A setter that answers as told and counts its calls.
class AnsweringSetter final : public WallpaperSetter {
  public:
    AnsweringSetter(const char* name, bool answer, int& calls)
        : name_(name), answer_(answer), calls_(calls) {}
    const char* name() const override { return name_; }
    bool apply(const std::string&) override {
        ++calls_;
        return answer_;
    }

  private:
    const char* name_;
    bool answer_;
    int& calls_;
};

TEST(WallpaperBackends, RefusedBitmapFallsBackToTheRootWindow) {
    struct Case {
        bool primaryTakes, fallbackTakes;
        int wantFallbackCalls;
        bool wantShown;
    };
    const Case cases[] = {{true, true, 0, true}, {false, true, 1, true}, {false, false, 1, false}};
    for (const Case& c : cases) {
        int primaryCalls = 0, fallbackCalls = 0;
        auto setter = makeFallbackSetter(
            std::make_unique<AnsweringSetter>("plasma", c.primaryTakes, primaryCalls),
            std::make_unique<AnsweringSetter>("x11", c.fallbackTakes, fallbackCalls));
        EXPECT_STREQ(setter->name(), "plasma");
        EXPECT_EQ(setter->apply("/k.bmp"), c.wantShown) << c.primaryTakes << c.fallbackTakes;
        EXPECT_EQ(primaryCalls, 1);
        EXPECT_EQ(fallbackCalls, c.wantFallbackCalls) << c.primaryTakes << c.fallbackTakes;
    }

    // Through the factory: a Plasma shell that is not running makes dbus-send fail.
    class FailingRunner final : public ProgramRunner {
      public:
        ProgramResult run(const Argv& argv) override {
            calls.push_back(argv);
            return {true, 1, ""};
        }
        bool available(const std::string&) override { return true; }
        std::vector<Argv> calls;
    } failing;
    DesktopEnvironment env{"KDE", "", false, true};
    EXPECT_FALSE(makeWallpaperSetter(env, failing)->apply("/nonexistent/k.bmp"))
        << "no X server here, so the root window refuses too";
    EXPECT_EQ(failing.calls.size(), 1u);
}

// Real gsettings and the installed desktop schemas, with a key file standing
// in for the user's settings database.
struct RealGSettings {
    RealGSettings() {
        setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
    }
    ~RealGSettings() { unsetenv("GSETTINGS_BACKEND"); }
    RealGSettings(const RealGSettings&) = delete;
    RealGSettings& operator=(const RealGSettings&) = delete;

    std::string get(const char* key) const {
        return real->run({"gsettings", "get", "org.gnome.desktop.background", key}).output;
    }

    engine::test::TempDir home;
    std::unique_ptr<ProgramRunner> real = makeProcessRunner();
};

// The GNOME backend against real gsettings.
TEST(WallpaperBackends, GnomeThroughRealGSettings) {
    RealGSettings settings;
    if (!settings.real->available("gsettings")) GTEST_SKIP() << "gsettings not installed";
    RecordingRunner r(settings.real.get());
    auto gnome = makeGSettingsSetter(r, GSettingsFlavour::Gnome);
    const std::string bmp = settings.home.path + "/data dir/Kestrine.bmp";
    const std::string uri = "'" + fileUri(bmp) + "'\n";
    ASSERT_TRUE(gnome->apply(bmp));
    auto get = [&](const char* key) { return settings.get(key); };
    EXPECT_EQ(get("picture-uri"), uri);
    EXPECT_EQ(get("picture-uri-dark"), uri);
    EXPECT_EQ(get("picture-options"), "'stretched'\n");
    auto clears = [&] {
        int n = 0;
        for (const Argv& a : r.calls) {
            if (a.size() == 5 && a[1] == "set" && a[4] == "''") ++n;
        }
        return n;
    };
    EXPECT_EQ(clears(), 0);
    ASSERT_TRUE(gnome->apply(bmp));
    EXPECT_EQ(clears(), 2) << "the same file again: both keys are cleared, then set";
    EXPECT_EQ(get("picture-uri"), uri);
}

// A new picture under the name the desktop shows goes to the desktop under
// the hidden name beside it, which holds that new picture; the next change
// takes the first name again. GNOME Shell keeps what it loaded from a name.
TEST(WallpaperBackends, GnomeGetsANewPictureUnderANameItHasNotLoaded) {
    RealGSettings settings;
    if (!settings.real->available("gsettings")) GTEST_SKIP() << "gsettings not installed";
    RecordingRunner r(settings.real.get());
    auto gnome = makeGSettingsSetter(r, GSettingsFlavour::Gnome);
    const std::string bmp = settings.home.path + "/Kestrine-spanned.bmp";
    const std::string twin = settings.home.path + "/.Kestrine-spanned.bmp";
    auto get = [&](const char* key) { return settings.get(key); };
    const struct {
        const char* picture;
        std::string shown;
    } changes[] = {{"first", bmp}, {"second", twin}, {"third", bmp}, {"fourth", twin}};
    for (const auto& c : changes) {
        // Written as the engine writes it: a new file renamed over the old.
        std::ofstream(bmp + ".new") << c.picture;
        std::filesystem::rename(bmp + ".new", bmp);
        ASSERT_TRUE(gnome->apply(bmp)) << c.picture;
        EXPECT_EQ(get("picture-uri"), "'" + fileUri(c.shown) + "'\n") << c.picture;
        EXPECT_EQ(get("picture-uri-dark"), "'" + fileUri(c.shown) + "'\n") << c.picture;
        std::ifstream in(c.shown);
        std::string held;
        std::getline(in, held);
        EXPECT_EQ(held, c.picture);
        EXPECT_EQ(std::filesystem::exists(twin), c.shown == twin) << c.picture;
    }
    for (const Argv& a : r.calls) EXPECT_FALSE(a.size() == 5 && a[4] == "''") << "no clearing";
}

TEST(BmpPixels, DecodesWhatTheLibraryWritesAndRefusesTheRest) {
    // 2x2, 32-bit, bottom-up: blue, green / red, white (top row first once read).
    auto file = [](int32_t height, uint16_t bpp, uint32_t compression, std::size_t cut) {
        std::vector<uint8_t> d(54, 0);
        d[0] = 'B';
        d[1] = 'M';
        auto put32 = [&](std::size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
        };
        put32(10, 54);
        put32(14, 40);
        put32(18, 2);
        put32(22, uint32_t(height));
        d[26] = 1;
        d[28] = uint8_t(bpp);
        put32(30, compression);
        std::vector<uint8_t> px = {0,   0, 255, 0, 255, 255, 255, 0,   // bottom: red, white
                                   255, 0, 0,   0, 0,   255, 0,   0};  // top: blue, green
        d.insert(d.end(), px.begin(), px.end());
        d.resize(d.size() - cut);
        return d;
    };
    std::string error;
    auto ok = decodeBmp(file(2, 32, 0, 0), error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->rows, (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}));
    struct Bad {
        int32_t height;
        uint16_t bpp;
        uint32_t compression;
        std::size_t cut;
        const char* want;
    };
    const Bad bad[] = {{2, 32, 0, 1, "unexpected end of file"},
                       {2, 8, 0, 0, "only uncompressed 24- and 32-bit bitmaps are shown"},
                       {2, 32, 1, 0, "only uncompressed 24- and 32-bit bitmaps are shown"},
                       {0, 32, 0, 0, "bitmap size out of range"},
                       {100000, 32, 0, 0, "bitmap size out of range"}};
    for (const Bad& b : bad) {
        error.clear();
        EXPECT_FALSE(decodeBmp(file(b.height, b.bpp, b.compression, b.cut), error));
        EXPECT_EQ(error, b.want);
    }
    auto full = file(2, 32, 0, 0);
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> prefix(full.begin(), full.begin() + long(n));
        EXPECT_FALSE(decodeBmp(prefix, error)) << "prefix of " << n << " bytes";
    }

    // Mapped, the same file gives the same rows where they lie, top row first
    // whichever way it is stored, and is refused for the same reasons.
    engine::test::TempDir dir;
    auto onDisk = [&](const std::vector<uint8_t>& bytes) {
        std::string path = dir.path + "/file.bmp";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    auto topDown = file(-2, 32, 0, 0);
    std::rotate(topDown.begin() + 54, topDown.begin() + 62, topDown.end());  // top row first
    for (const auto& bytes : {full, topDown}) {
        auto mapped = MappedBmp::open(onDisk(bytes), error);
        ASSERT_TRUE(mapped) << error;
        ASSERT_EQ(mapped->width(), 2u);
        ASSERT_EQ(mapped->height(), 2u);
        std::vector<uint32_t> rows;
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 2; ++x) {
                const uint8_t* p = mapped->row(y) + std::size_t(4) * x;
                rows.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            }
        }
        EXPECT_EQ(rows, ok->rows);
    }
    for (const Bad& b : bad) {
        error.clear();
        EXPECT_FALSE(MappedBmp::open(onDisk(file(b.height, b.bpp, b.compression, b.cut)), error));
        EXPECT_EQ(error, b.want);
    }
    EXPECT_FALSE(MappedBmp::open(onDisk(file(2, 24, 0, 0)), error)) << "24 bits are decoded";
    EXPECT_FALSE(MappedBmp::open(onDisk({}), error));
    EXPECT_FALSE(MappedBmp::open(dir.path + "/missing.bmp", error));
}

}  // namespace
}  // namespace kestrine::platform
