// The engine on a real headless GNOME Shell of two virtual monitors, with and
// without XWayland: the monitors by the compositor's names, one composed
// picture laid across them, each monitor's part as `rastrel convert` makes it
// for that monitor's pixel size, one monitor at scale 2 in mutter's physical
// and logical layouts, and each monitor a picture of its own. And the
// settings window on that shell, which binds no keys for others and tells
// nobody which window is in front.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/monitors.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/screen_difference.h"
#include "tests/support/session_user.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The shell's top bar, in pixels at scale 1.
constexpr uint32_t kTopBar = 32;

class GnomeSession {
  public:
    GnomeSession(const std::string& root, const std::vector<std::string>& shellArguments)
        : run_(root + "/run"), home_(root + "/home") {
        fs::create_directories(run_);
        fs::create_directories(home_);
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
        if (geteuid() == 0) {
            for (const std::string& p : {root, run_, home_}) {
                EXPECT_EQ(chown(p.c_str(), kSessionUser, kSessionUser), 0) << p;
            }
        }
        std::vector<std::string> start = {"bash", GNOME_SESSION_SCRIPT, run_, home_};
        start.insert(start.end(), shellArguments.begin(), shellArguments.end());
        std::string out;
        ready_ = runToEnd(AsSessionUser(start), &out, 40s) == 0;
        log_ = out;
    }
    ~GnomeSession() {
        // Everything the session started carries its runtime folder.
        endSessionProcesses(run_);
    }
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    bool ready() const { return ready_; }
    std::string log() const { return log_ + readText(run_ + "/gnome-shell.log"); }

    // A command as the session's user with the session's environment.
    std::vector<std::string> as(const std::vector<std::string>& command) const {
        std::vector<std::string> argv = AsSessionUser(
            {"bash", "-c", "source " + run_ + "/env.sh; exec \"$@\"", "as", "env", "LANG=C.UTF-8"});
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    int shell(const std::vector<std::string>& arguments, std::string* out = nullptr) const {
        std::vector<std::string> argv = {"python3", GNOME_SHELL_TOOL};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runToEnd(as(argv), out, 20s);
    }
    std::string gsettings(const char* key) const {
        std::string out;
        runToEnd(as({"gsettings", "get", "org.gnome.desktop.background", key}), &out, 10s);
        return out;
    }
    // The whole stage in its pixels.
    std::optional<platform::BmpPixels> screenshot() const {
        const std::string png = run_ + "/stage.png";
        const std::string bmp = run_ + "/stage.bmp";
        if (shell({"shot", png}) != 0) return std::nullopt;
        return ReadPngThroughBmp(png, bmp);
    }

  private:
    std::string run_, home_, log_;
    bool ready_ = false;
};

// How far the monitor's place in the stage, `step` stage pixels to one of the
// monitor's, is from its reference below row `skipTop`, pixels off by more
// than 16 counted as far.
struct Difference : ScreenDifference {
    // A monitor pictured magnified is sampled by the shell's filter once more.
    double meanLimit = 1.5;
    bool close() const { return within({meanLimit, 0.01}); }
};
Difference compare(const platform::BmpPixels& stage, uint32_t left, uint32_t top,
                   const platform::BmpPixels& ref, uint32_t skipTop, uint32_t step = 1) {
    Difference d;
    static_cast<ScreenDifference&>(d) = CompareWithReference(
        stage, ref, {.left = left, .top = top, .step = step, .firstRow = skipTop});
    d.meanLimit = step > 1 ? 2.5 : 1.5;
    return d;
}

struct MonitorCase {
    const char* name;
    uint32_t left, width, height;  // pixels, in the stage
    uint32_t topBar;               // rows the shell's bar covers
    std::string picture;
    bool belowTheBar = false;  // the work area the engine was told
    uint32_t step = 1;         // stage pixels to one of the monitor's
    // "WxH" of one picture across the monitors, of which this monitor shows
    // its place; empty: the monitor's own picture.
    std::string across = {};
};

// `rastrel convert` of each monitor's picture for its size, and the stage
// shown until every monitor matches its own (the shell draws a moment after
// GSettings changes) or 20 s pass.
void expectMonitorsShow(const GnomeSession& gnome, const Sandbox& box,
                        const std::vector<MonitorCase>& monitors, const std::string& context) {
    std::vector<platform::BmpPixels> refs;
    for (const MonitorCase& m : monitors) {
        const std::string refFile = box.root + "/ref-" + m.name + ".bmp";
        const std::string size = std::to_string(m.width) + "x" + std::to_string(m.height);
        const std::string acrossFile = box.root + "/ref-across.bmp";
        std::vector<std::string> convert = {std::string(KESTRINE_PROGRAM_DIR) + "/rastrel",
                                            "convert",
                                            m.picture,
                                            m.across.empty() ? refFile : acrossFile,
                                            "--screen",
                                            m.across.empty() ? size : m.across};
        if (m.belowTheBar) {
            convert.insert(convert.end(),
                           {"--use-workarea", "--workarea",
                            "0," + std::to_string(m.topBar) + "," + std::to_string(m.width) + "," +
                                std::to_string(m.height)});
        }
        ASSERT_EQ(runToEnd(convert), 0);
        if (!m.across.empty()) {
            ASSERT_EQ(runToEnd({"convert", acrossFile, "-crop",
                                size + "+" + std::to_string(m.left) + "+0", "+repage", "-type",
                                "TrueColor", "BMP3:" + refFile}),
                      0);
        }
        std::string error;
        std::optional<platform::BmpPixels> ref = platform::readBmpFile(refFile, error);
        ASSERT_TRUE(ref) << error;
        refs.push_back(std::move(*ref));
    }
    std::vector<Difference> d(monitors.size());
    std::optional<platform::BmpPixels> stage;
    eventually(
        [&] {
            stage = gnome.screenshot();
            if (!stage) return false;
            bool all = true;
            for (std::size_t i = 0; i < monitors.size(); ++i) {
                d[i] = compare(*stage, monitors[i].left, 0, refs[i], monitors[i].topBar,
                               monitors[i].step);
                all = all && d[i].close();
            }
            return all;
        },
        20s);
    ASSERT_TRUE(stage) << context;
    // Whether the composed file or the shell's drawing of it is what differs.
    std::string error;
    const std::optional<platform::BmpPixels> composed =
        platform::readBmpFile(box.dataFolder + "Kestrine-spanned.bmp", error);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Difference file = composed ? compare(*composed, monitors[i].left, 0, refs[i],
                                                   monitors[i].topBar, monitors[i].step)
                                         : Difference{};
        EXPECT_TRUE(d[i].close()) << context << ": " << monitors[i].name << " against its "
                                  << monitors[i].width << "x" << monitors[i].height
                                  << " picture: mean " << d[i].mean << ", far " << d[i].farShare
                                  << "; the composed file's part: mean " << file.mean << ", far "
                                  << file.farShare << " " << error << "; picture-uri "
                                  << (d[i].close() ? "" : gnome.gsettings("picture-uri"));
    }
}

// The shell's arguments for the two monitors the layout tests share: a
// 1920x1080 primary and a 1280x1024 beside it, with XWayland or without.
std::vector<std::string> twoMonitors(bool xwayland) {
    std::vector<std::string> arguments = {"--virtual-monitor", "1920x1080", "--virtual-monitor",
                                          "1280x1024"};
    if (xwayland) arguments.emplace_back("--xwayland");
    return arguments;
}

bool gnomeInstalled() {
    return fs::exists("/usr/bin/gnome-shell") &&
           runToEnd({"/usr/bin/python3", "-c", "import dbus"}) == 0;
}

// Mode 1: each monitor its picture fitted to it, in the one picture the shell
// spans; the primary at scale 2 keeps its pixel size. With XWayland the shell
// tells its top bar on the root window and the primary's picture fits below it.
void runModeOne(bool xwayland) {
    if (!gnomeInstalled()) GTEST_SKIP() << "GNOME Shell or python3-dbus is not installed";
    if (xwayland && !fs::exists("/usr/bin/Xwayland")) GTEST_SKIP() << "no Xwayland";
    Sandbox box;
    // Squares that any resampling at the wrong size, or a stretch, would smear.
    const std::vector<std::string> pictures =
        box.makePictures({"1000x750:pattern:checkerboard:png", "640x800:pattern:hexagons:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("Index", 1);  // the next is the first
    box.setInteger("ChangeOnStartup", 0);
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    GnomeSession gnome(box.root, twoMonitors(xwayland));
    ASSERT_TRUE(gnome.ready()) << gnome.log();

    // The compositor's monitors; the top bar only where XWayland's root tells it.
    std::string out;
    ASSERT_EQ(runToEnd(gnome.as({MONITORS_PROBE}), &out, 20s), 0) << out;
    EXPECT_EQ(out, "Meta-0 0,0,1920,1080 work 0," + std::string(xwayland ? "32" : "0") +
                       ",1920,1080 pixels 1920x1080 primary\n"
                       "Meta-1 1920,0,3200,1024 work 1920,0,3200,1024 pixels 1280x1024\n");

    Process engine(gnome.as({box.engine(), "-next"}), box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << gnome.log();
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_EQ(box.string("CurrentMonitors"),
              "Meta-0\t" + pictures[0] + "\r\nMeta-1\t" + pictures[0] + "\r\n");
    const std::string spanned = box.dataFolder + "Kestrine-spanned.bmp";
    EXPECT_EQ(gnome.gsettings("picture-uri"), "'file://" + spanned + "'\n");
    EXPECT_EQ(gnome.gsettings("picture-options"), "'spanned'\n");
    std::string error;
    const auto composed = platform::readBmpFile(spanned, error);
    ASSERT_TRUE(composed) << error;
    EXPECT_EQ(composed->width, 3200u);
    EXPECT_EQ(composed->height, 1080u);
    ASSERT_NO_FATAL_FAILURE(
        expectMonitorsShow(gnome, box,
                           {{"Meta-0", 0, 1920, 1080, kTopBar, pictures[0], xwayland},
                            {"Meta-1", 1920, 1280, 1024, 0, pictures[0]}},
                           "scale 1"));

    ASSERT_EQ(gnome.shell({"scale", "Meta-0", "2"}, &out), 0) << out;
    ASSERT_TRUE(eventually(
        [&] {
            gnome.shell({"monitors"}, &out);
            return out.find("Meta-0 1920x1080 2.0\n") != std::string::npos;
        },
        10s))
        << out;
    ASSERT_EQ(runToEnd(gnome.as({box.ctl(), "next"}), &out, 30s), 0) << out << engine.errors();
    EXPECT_EQ(box.string("Current"), pictures[1]);
    ASSERT_NO_FATAL_FAILURE(
        expectMonitorsShow(gnome, box,
                           {{"Meta-0", 0, 1920, 1080, 2 * kTopBar, pictures[1], xwayland},
                            {"Meta-1", 1920, 1280, 1024, 0, pictures[1]}},
                           "Meta-0 at scale 2"));

    // A monitor turned off: the picture is made again for the one left, within
    // a second as the engine counts (the rest is this machine's load).
    ASSERT_EQ(gnome.shell({"alone", "Meta-0"}, &out), 0) << out;
    const std::string one = "Meta-0\t" + pictures[1] + "\r\n";
    EXPECT_TRUE(eventually([&] { return box.string("CurrentMonitors") == one; }, 3s))
        << box.string("CurrentMonitors").value_or("") << "\n"
        << engine.errors();
    ASSERT_NO_FATAL_FAILURE(expectMonitorsShow(
        gnome, box, {{"Meta-0", 0, 1920, 1080, kTopBar, pictures[1], xwayland}}, "Meta-0 alone"));

    // Idle with the shell's connection open: nothing runs.
    EXPECT_LE(CpuTicksInTwoSeconds(engine.pid()), 1) << "CPU ticks of the idle engine in 2 s";
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

TEST(GnomeShell, EachMonitorItsShareOfTheComposedPictureAtScaleOneAndTwo) {
    runModeOne(false);
}

TEST(GnomeShell, ThePrimarysPictureBelowTheTopBarThatXWaylandTells) {
    runModeOne(true);
}

// With mutter's logical layout (its fractional-scaling feature) a monitor at
// scale 2 has half its pixels as its place in the layout: the composed
// picture keeps every pixel of its canvas, and the monitor beside it at scale
// 1 shows its own whole too. The stage is pictured at scale 2 throughout.
// With XWayland the top bar comes in logical pixels from its root window.
void runLogicalLayout(bool xwayland) {
    if (!gnomeInstalled()) GTEST_SKIP() << "GNOME Shell or python3-dbus is not installed";
    if (xwayland && !fs::exists("/usr/bin/Xwayland")) GTEST_SKIP() << "no Xwayland";
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"1000x750:pattern:checkerboard:png"});
    box.setInteger("ChangeOnStartup", 0);
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    GnomeSession gnome(box.root, twoMonitors(xwayland));
    ASSERT_TRUE(gnome.ready()) << gnome.log();
    std::string out;
    ASSERT_EQ(runToEnd(gnome.as({"gsettings", "set", "org.gnome.mutter", "experimental-features",
                                 "['scale-monitor-framebuffer']"}),
                       &out, 10s),
              0)
        << out;
    ASSERT_TRUE(eventually(
        [&] {
            gnome.shell({"monitors"}, &out);
            return out.find("layout-mode 1\n") != std::string::npos;
        },
        10s))
        << out;
    ASSERT_EQ(gnome.shell({"scale", "Meta-0", "2"}, &out), 0) << out;
    ASSERT_TRUE(eventually(
        [&] {
            runToEnd(gnome.as({MONITORS_PROBE}), &out, 20s);
            return out == "Meta-0 0,0,960,540 work 0," + std::string(xwayland ? "32" : "0") +
                              ",960,540 pixels 1920x1080 primary\n"
                              "Meta-1 960,0,2240,1024 work 960,0,2240,1024 pixels 1280x1024\n";
        },
        10s))
        << out;

    Process engine(gnome.as({box.engine(), "-next"}), box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << gnome.log();
    ASSERT_NO_FATAL_FAILURE(
        expectMonitorsShow(gnome, box,
                           {{"Meta-0", 0, 1920, 1080, 2 * kTopBar, pictures[0], xwayland},
                            {"Meta-1", 1920, 1280, 1024, 0, pictures[0], false, 2}},
                           "logical layout"));
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

TEST(GnomeShell, AScaledMonitorOfALogicalLayoutShowsItsWholePicture) {
    runLogicalLayout(false);
}

TEST(GnomeShell, AScaledMonitorOfALogicalLayoutBelowTheTopBarThatXWaylandTells) {
    runLogicalLayout(true);
}

// Mode 3 on a landscape and a portrait monitor: each shows the next picture
// of its shape, the wide one between passed over.
TEST(GnomeShell, EachMonitorItsOwnPictureInTheComposedPicture) {
    if (!gnomeInstalled()) GTEST_SKIP() << "GNOME Shell or python3-dbus is not installed";
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"1000x750:pattern:checkerboard:png", "900x600:gradient:red-blue:png",
                          "500x800:pattern:hexagons:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("MonitorMode", 3);
    box.setInteger("Index", 2);  // the next is the first
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    GnomeSession gnome(box.root,
                       {"--virtual-monitor", "1920x1080", "--virtual-monitor", "1024x1280"});
    ASSERT_TRUE(gnome.ready()) << gnome.log();
    Process engine(gnome.as({box.engine(), "-next"}), box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << gnome.log();
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_EQ(box.string("CurrentMonitors"),
              "Meta-0\t" + pictures[0] + "\r\nMeta-1\t" + pictures[2] + "\r\n");
    EXPECT_EQ(gnome.gsettings("picture-options"), "'spanned'\n");
    ASSERT_NO_FATAL_FAILURE(expectMonitorsShow(gnome, box,
                                               {{"Meta-0", 0, 1920, 1080, kTopBar, pictures[0]},
                                                {"Meta-1", 1920, 1024, 1280, 0, pictures[2]}},
                                               "mode 3"));

    // Mode 2: the next picture once across both, each monitor showing its place.
    box.setInteger("MonitorMode", 2);
    std::string out;
    ASSERT_EQ(runToEnd(gnome.as({box.ctl(), "reload"}), &out, 20s), 0) << out;
    ASSERT_EQ(runToEnd(gnome.as({box.ctl(), "next"}), &out, 30s), 0) << out << engine.errors();
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_EQ(gnome.gsettings("picture-options"), "'spanned'\n");
    ASSERT_NO_FATAL_FAILURE(
        expectMonitorsShow(gnome, box,
                           {{"Meta-0", 0, 1920, 1080, kTopBar, pictures[0], false, 1, "2944x1280"},
                            {"Meta-1", 1920, 1024, 1280, 0, pictures[0], false, 1, "2944x1280"}},
                           "mode 2"));
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

// The session's end takes the document portal's mount with it, so its folder
// can go. The portal starts with its first caller (Qt programs are ones).
TEST(GnomeShell, TheSessionLeavesNoMountBehind) {
    if (!gnomeInstalled()) GTEST_SKIP() << "GNOME Shell or python3-dbus is not installed";
    Sandbox box;
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    const std::string documents = box.root + "/run/doc";
    auto mounted = [&] {
        return readText("/proc/mounts").find(" " + documents + " ") != std::string::npos;
    };
    {
        GnomeSession gnome(box.root, {"--virtual-monitor", "800x600"});
        ASSERT_TRUE(gnome.ready()) << gnome.log();
        std::string out;
        runToEnd(gnome.as({"gdbus", "introspect", "--session", "--dest",
                           "org.freedesktop.portal.Documents", "--object-path",
                           "/org/freedesktop/portal/documents"}),
                 &out, 20s);
        if (!eventually(mounted, 10s)) GTEST_SKIP() << "no document portal started: " << out;
    }
    EXPECT_FALSE(mounted());
    std::error_code error;
    fs::remove_all(box.root + "/run", error);
    EXPECT_FALSE(error) << error.message();
}

// A text of the English language file the sandbox speaks.
std::string englishText(const std::string& key) {
    const std::string file = readText(std::string(KESTRINE_PROGRAM_DIR) + "/Languages/English.lng");
    const std::size_t at = file.find("\n" + key + "=");
    if (at == std::string::npos) return "(no " + key + ")";
    const std::size_t start = at + key.size() + 2;
    return file.substr(start, file.find('\r', start) - start);
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// GNOME Shell 43 has no shortcuts portal and tells nobody which window is in
// front: the hot-key rows show the commands to bind with their copy buttons,
// page 2 says once that the desktop does not tell, and a listed native window
// in front (and the list's empty row) holds back no change.
TEST(GnomeShell, SettingsShowTheCommandsToBindAndTheGuardNeverBlocks) {
    if (!gnomeInstalled()) GTEST_SKIP() << "GNOME Shell or python3-dbus is not installed";
    if (!fs::exists("/usr/bin/foot")) GTEST_SKIP() << "foot is not installed";
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"64x48:xc:red:png", "64x48:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    const std::string foot = fs::canonical("/usr/bin/foot").string();
    box.setString("Applications", "/usr/bin/other\r\n\r\n" + foot + "\r\n");
    writeSessionUserLists(box, pictures);
    fs::copy_file(std::string(KESTRINE_PROGRAM_DIR) + "/kestrine-ui",
                  box.programFolder + "kestrine-ui");
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    GnomeSession gnome(box.root, {"--virtual-monitor", "1280x800"});
    ASSERT_TRUE(gnome.ready()) << gnome.log();

    // The window's texts as the accessibility bus tells them, showing ones only.
    Process ui(gnome.as({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", box.programFolder + "kestrine-ui"}),
               box.root + "/ui");
    auto texts = [&] {
        std::string out;
        gnome.shell({"texts", "kestrine-ui"}, &out);
        return out;
    };
    std::string shown;
    const std::string ctl = box.programFolder + "kestrinectl";
    EXPECT_TRUE(eventually(
        [&] {
            shown = texts();
            return shown.find("text: " + ctl + " next\n") != std::string::npos;
        },
        20s))
        << shown << ui.errors();
    for (const char* command : {"settings", "previous", "next"}) {
        EXPECT_EQ(count(shown, "text: " + ctl + " " + command + "\n"), 1u) << command << "\n"
                                                                           << shown;
    }
    EXPECT_EQ(count(shown, "push button: " + englishText("HotKeyCopyCommand") + "\n"), 3u) << shown;
    EXPECT_EQ(count(shown, englishText("HotKeysDesktopBinds")), 1u) << shown;
    EXPECT_EQ(count(shown, englishText("ForegroundNotTold")), 0u) << "page 0\n" << shown;

    // Alt+3: the applications.
    ASSERT_EQ(gnome.shell({"key", "0xffe9+0x33"}), 0);
    EXPECT_TRUE(eventually(
        [&] {
            shown = texts();
            return count(shown, "label: " + englishText("ForegroundNotTold") + "\n") == 1;
        },
        20s))
        << shown << ui.errors();
    EXPECT_EQ(count(shown, englishText("ForegroundNotTold")), 1u) << shown;
    if (const std::string folder = screenshotFolder(); !folder.empty()) {
        gnome.shell({"shot", folder + "/gnome-shell-applications.png"});
    }
    ui.signal(SIGTERM);
    EXPECT_EQ(ui.wait(10s), 0) << ui.errors();

    // nobody's login shell would end at once: foot runs a command that stays.
    const std::string up = box.root + "/run/foot-up";
    Process terminal(gnome.as({"foot", "sh", "-c", "touch " + up + "; exec sleep 300"}),
                     box.root + "/foot");
    ASSERT_TRUE(eventually([&] { return fs::exists(up); }, 20s)) << terminal.errors();
    usleep(500000);  // the window maps a moment after its shell starts
    Process engine(gnome.as({box.engine(), "-next"}), box.root + "/engine");
    EXPECT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << box.readFile(box.dataFolder + "Kestrine.log");
    EXPECT_TRUE(terminal.running()) << "foot was in front all along\n" << terminal.errors();
    EXPECT_EQ(box.readFile(box.dataFolder + "Kestrine.log").find("skipped"), std::string::npos)
        << box.readFile(box.dataFolder + "Kestrine.log");
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

}  // namespace
}  // namespace kestrine::e2e
