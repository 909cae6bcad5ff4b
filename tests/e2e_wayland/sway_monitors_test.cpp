// The engine on a real headless sway of two outputs, one at scale 2, with and
// without XWayland: each output shows its own picture at its pixel size, fitted
// below the bar where there is one, as `rastrel convert` makes it for that size.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/list_files.h"
#include "platform/monitors.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/screen_difference.h"
#include "tests/support/sway_session.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two outputs, XWayland forced or off, and grim's screenshots of them.
class MonitorsSession : public SwaySession {
  public:
    MonitorsSession(const std::string& config, bool xwayland)
        : SwaySession((xwayland ? "xwayland force\n" : "xwayland disable\n") + config, 2) {
        if (ready() && xwayland) displayKnown_ = learnDisplay();
    }

    bool ready() const { return displayKnown_ && SwaySession::ready(); }
    // The output's picture as grim takes it, in its pixels.
    std::optional<platform::BmpPixels> screenshot(const std::string& output) const {
        const std::string png = runtimeDir() + "/" + output + ".png";
        const std::string bmp = root() + "/" + output + ".bmp";
        if (runToEnd(as({"grim", "-o", output, png}), nullptr, 20s) != 0) return std::nullopt;
        return ReadPngThroughBmp(png, bmp);
    }

  private:
    bool displayKnown_ = true;
};

// How far the screenshot is from the reference inside `rows` [top, bottom),
// pixels off by more than 16 counted as far.
using Difference = ScreenDifference;
Difference compare(const platform::BmpPixels& shot, const platform::BmpPixels& ref, uint32_t top,
                   uint32_t bottom) {
    if (shot.width != ref.width || shot.height != ref.height) return {};
    return CompareWithReference(shot, ref, {.firstRow = top, .endRow = bottom});
}

struct OutputCase {
    const char* name;
    int width, height;  // pixels
    int scale;
};

void runEngineOnSway(bool xwayland, bool bar) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/swaybg", "/usr/bin/grim"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (xwayland && !fs::exists("/usr/bin/Xwayland")) GTEST_SKIP() << "no Xwayland";
    const OutputCase outputs[] = {{"HEADLESS-1", 800, 600, 1}, {"HEADLESS-2", 640, 480, 2}};
    std::string config =
        "output HEADLESS-1 mode 800x600 position 0 0 scale 1\n"
        "output HEADLESS-2 mode 640x480 position 800 0 scale 2\n";
    if (bar) config += "bar {\n position top\n status_command echo kestrine\n}\n";

    Sandbox box;
    // Squares that any resampling at the wrong size, or a stretch, would smear.
    const std::vector<std::string> pictures =
        box.makePictures({"1000x750:pattern:checkerboard:png"});
    box.setInteger("ChangeOnStartup", 0);
    // The lists are named after the user the engine runs as.
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    MonitorsSession sway(config, xwayland);
    ASSERT_TRUE(sway.ready()) << sway.log();
    if (xwayland) {
        ASSERT_FALSE(sway.display().empty());
    }

    // The visible workspaces' areas, in logical pixels: below the bar when there is one.
    std::vector<platform::MonitorRect> areas;
    ASSERT_TRUE(eventually(
        [&] {
            areas = platform::VisibleWorkspaceRects(sway.ask("get_workspaces"));
            return areas.size() == 2 && (!bar || areas[0].top > 0);
        },
        20s))
        << sway.ask("get_workspaces");

    Process engine(sway.as(InSandboxHome(box, {"XDG_CURRENT_DESKTOP=sway", box.engine(), "-next"})),
                   box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << box.integer("ChangesCount").value_or(-1) << " changes\n"
        << sway.log();
    EXPECT_EQ(box.string("Current"), pictures[0]);

    for (std::size_t i = 0; i < 2; ++i) {
        const OutputCase& o = outputs[i];
        const platform::MonitorRect& area = areas[i];
        const platform::MonitorRect logical{area.left - (i ? 800 : 0), area.top,
                                            area.right - (i ? 800 : 0), area.bottom};
        const std::string work = std::to_string(logical.left * o.scale) + "," +
                                 std::to_string(logical.top * o.scale) + "," +
                                 std::to_string(logical.right * o.scale) + "," +
                                 std::to_string(logical.bottom * o.scale);
        const std::string refFile = box.root + "/ref-" + o.name + ".bmp";
        ASSERT_EQ(runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", pictures[0],
                            refFile, "--use-workarea", "--screen",
                            std::to_string(o.width) + "x" + std::to_string(o.height), "--workarea",
                            work}),
                  0);
        std::string error;
        const std::optional<platform::BmpPixels> ref = platform::readBmpFile(refFile, error);
        ASSERT_TRUE(ref) << error;
        // swaybg draws a moment after sway takes the file.
        Difference d;
        std::optional<platform::BmpPixels> shot;
        const uint32_t top = uint32_t(logical.top * o.scale);
        eventually(
            [&] {
                shot = sway.screenshot(o.name);
                if (shot) d = compare(*shot, *ref, top, ref->height);
                return d.mean < 1.5 && d.farShare < 0.01;
            },
            20s);
        ASSERT_TRUE(shot) << o.name;
        EXPECT_EQ(shot->width, uint32_t(o.width)) << o.name;
        EXPECT_EQ(shot->height, uint32_t(o.height)) << o.name;
        EXPECT_LT(d.mean, 1.5) << o.name << " against its " << o.width << "x" << o.height
                               << " picture, work area " << work << "\n"
                               << engine.errors();
        EXPECT_LT(d.farShare, 0.01) << o.name;
    }
    if (!xwayland) {
        // An output added: the picture is made again for the new layout, the
        // new output's at its own size.
        const std::string two =
            "HEADLESS-1\t" + pictures[0] + "\r\nHEADLESS-2\t" + pictures[0] + "\r\n";
        EXPECT_EQ(box.string("CurrentMonitors"), two);
        ASSERT_EQ(sway.swaymsg("create_output"), 0);
        const std::string three = two + "HEADLESS-3\t" + pictures[0] + "\r\n";
        // Within a second as the engine counts; the rest is this machine's load.
        EXPECT_TRUE(eventually([&] { return box.string("CurrentMonitors") == three; }, 3s))
            << box.string("CurrentMonitors").value_or("") << "\n"
            << engine.errors();
        std::string error;
        const auto added = platform::readBmpFile(box.dataFolder + "Kestrine-HEADLESS-3.bmp", error);
        ASSERT_TRUE(added) << error;
        EXPECT_EQ(added->width, 1920u);
        EXPECT_EQ(added->height, 1080u);
        // Idle with the compositor's connection open: nothing runs.
        EXPECT_LE(CpuTicksInTwoSeconds(engine.pid()), 1) << "CPU ticks of the idle engine in 2 s";
    }
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

TEST(SwayMonitors, EachOutputItsPictureAtItsPixelSizeWithoutXWaylandBelowTheBar) {
    runEngineOnSway(false, true);
}

TEST(SwayMonitors, EachOutputItsPictureAtItsPixelSizeWithXWayland) {
    runEngineOnSway(true, false);
}

// A landscape output and a portrait one with MonitorMode 3: each shows the
// next picture of its shape, the wide one between passed over.
TEST(SwayMonitors, EachOutputTheNextPictureOfItsShape) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/swaybg", "/usr/bin/grim"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const OutputCase outputs[] = {{"HEADLESS-1", 800, 600, 1}, {"HEADLESS-2", 480, 640, 1}};
    const std::string config =
        "output HEADLESS-1 mode 800x600 position 0 0 scale 1\n"
        "output HEADLESS-2 mode 480x640 position 800 0 scale 1\n";
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"900x600:pattern:checkerboard:png", "900x600:gradient:red-blue:png",
                          "500x800:pattern:hexagons:png"});
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("MonitorMode", 3);
    box.setInteger("Index", 2);  // the next is the first
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    MonitorsSession sway(config, false);
    ASSERT_TRUE(sway.ready()) << sway.log();
    Process engine(sway.as(InSandboxHome(box, {"XDG_CURRENT_DESKTOP=sway", box.engine(), "-next"})),
                   box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << sway.log();
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_EQ(box.string("CurrentMonitors"),
              "HEADLESS-1\t" + pictures[0] + "\r\nHEADLESS-2\t" + pictures[2] + "\r\n");
    EXPECT_EQ(box.integer("Index"), 2);

    for (std::size_t i = 0; i < 2; ++i) {
        const OutputCase& o = outputs[i];
        const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        const std::string refFile = box.root + "/ref-" + o.name + ".bmp";
        ASSERT_EQ(runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert",
                            pictures[i == 0 ? 0 : 2], refFile, "--screen", size}),
                  0);
        std::string error;
        const std::optional<platform::BmpPixels> ref = platform::readBmpFile(refFile, error);
        ASSERT_TRUE(ref) << error;
        Difference d;
        std::optional<platform::BmpPixels> shot;
        eventually(
            [&] {
                shot = sway.screenshot(o.name);
                if (shot) d = compare(*shot, *ref, 0, ref->height);
                return d.mean < 1.5 && d.farShare < 0.01;
            },
            20s);
        ASSERT_TRUE(shot) << o.name;
        EXPECT_LT(d.mean, 1.5) << o.name << "\n" << engine.errors();
        EXPECT_LT(d.farShare, 0.01) << o.name;
    }
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

// The argument vectors of `parent`'s children that run `program`.
std::vector<std::vector<std::string>> childrenRunning(pid_t parent, const std::string& program) {
    std::vector<std::vector<std::string>> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string status = readText(e.path().string() + "/status");
        if (status.find("\nPPid:\t" + std::to_string(parent) + "\n") == std::string::npos) continue;
        if (readText(e.path().string() + "/comm") != program + "\n") continue;
        std::vector<std::string> argv;
        std::istringstream cmdline(readText(e.path().string() + "/cmdline"));
        for (std::string arg; std::getline(cmdline, arg, '\0');) argv.push_back(arg);
        found.push_back(argv);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// What other wlroots compositors get, on sway, which shows a layer-shell
// client's background as they do: one swaybg per output that the engine owns,
// each output its picture pixel for pixel, replaced at a change without a
// moment of neither picture, and gone with the engine even when it is killed.
TEST(SwayMonitors, OwnedSwaybgPerOutputReplacedWithoutAGapAndEndedWithTheEngine) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/swaybg", "/usr/bin/grim"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const OutputCase outputs[] = {{"HEADLESS-1", 800, 600, 1}, {"HEADLESS-2", 640, 480, 2}};
    Sandbox box;
    const std::vector<std::string> pictures =
        box.makePictures({"1000x750:pattern:checkerboard:png", "900x600:gradient:red-blue:png"});
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("Index", 1);  // the next is the first
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    MonitorsSession sway(
        "output HEADLESS-1 mode 800x600 position 0 0 scale 1\n"
        "output HEADLESS-2 mode 640x480 position 800 0 scale 2\n",
        false);
    ASSERT_TRUE(sway.ready()) << sway.log();

    // Each output's reference for each picture, as `rastrel convert` makes it.
    std::vector<std::vector<platform::BmpPixels>> refs(2);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        for (std::size_t i = 0; i < 2; ++i) {
            const OutputCase& o = outputs[i];
            const std::string refFile =
                box.root + "/ref-" + std::to_string(p) + "-" + o.name + ".bmp";
            ASSERT_EQ(runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert",
                                pictures[p], refFile, "--screen",
                                std::to_string(o.width) + "x" + std::to_string(o.height)}),
                      0);
            std::string error;
            const std::optional<platform::BmpPixels> ref = platform::readBmpFile(refFile, error);
            ASSERT_TRUE(ref) << error;
            refs[i].push_back(*ref);
        }
    }
    auto shows = [&](std::size_t picture, std::string* why) {
        for (std::size_t i = 0; i < 2; ++i) {
            const std::optional<platform::BmpPixels> shot = sway.screenshot(outputs[i].name);
            const platform::BmpPixels& ref = refs[i][picture];
            const Difference d = shot ? compare(*shot, ref, 0, ref.height) : Difference{};
            if (why) {
                *why += std::string(outputs[i].name) + ": mean " + std::to_string(d.mean) +
                        ", far " + std::to_string(d.farShare) + "\n";
            }
            if (!(d.mean < 1.5 && d.farShare < 0.01)) return false;
        }
        return true;
    };

    Process engine(
        sway.as(InSandboxHome(box, {"KESTRINE_WALLPAPER_BACKEND=swaybg",
                                    "XDG_CURRENT_DESKTOP=labwc", box.engine(), "-next"})),
        box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
        << engine.errors() << sway.log();
    EXPECT_EQ(box.string("Current"), pictures[0]);
    auto owned = [&] { return childrenRunning(engine.pid(), "swaybg"); };
    const std::string data = box.dataFolder;
    const std::vector<std::vector<std::string>> first = {
        {"swaybg", "-o", "HEADLESS-1", "-i", data + "Kestrine.bmp", "-m", "fill"},
        {"swaybg", "-o", "HEADLESS-2", "-i", data + "Kestrine-HEADLESS-2.bmp", "-m", "fill"}};
    EXPECT_EQ(owned(), first);
    std::string why;
    EXPECT_TRUE(eventually([&] { return shows(0, nullptr); }, 20s) || shows(0, &why))
        << why << engine.errors();

    // The next change, with screenshots of the first output taken meanwhile:
    // each shows one of the two pictures, never the bare background.
    std::atomic<bool> changing{true};
    std::vector<std::string> between;
    int samples = 0;
    std::thread watcher([&] {
        while (changing) {
            const std::optional<platform::BmpPixels> shot = sway.screenshot("HEADLESS-1");
            if (!shot) continue;
            ++samples;
            const Difference a = compare(*shot, refs[0][0], 0, refs[0][0].height);
            const Difference b = compare(*shot, refs[0][1], 0, refs[0][1].height);
            if (!(a.mean < 1.5 && a.farShare < 0.01) && !(b.mean < 1.5 && b.farShare < 0.01)) {
                between.push_back("mean " + std::to_string(a.mean) + " / " +
                                  std::to_string(b.mean));
            }
        }
    });
    std::string out;
    const int status = runToEnd(sway.as(InSandboxHome(box, {box.ctl(), "next"})), &out, 30s);
    usleep(300000);
    changing = false;
    watcher.join();
    EXPECT_EQ(status, 0) << out << engine.errors();
    EXPECT_EQ(box.string("Current"), pictures[1]);
    EXPECT_GT(samples, 0) << "no screenshot during the change";
    EXPECT_TRUE(between.empty()) << between.size() << " frames showed neither picture, first "
                                 << (between.empty() ? "" : between[0]);
    why.clear();
    EXPECT_TRUE(eventually([&] { return shows(1, nullptr); }, 20s) || shows(1, &why))
        << why << engine.errors();
    EXPECT_EQ(owned().size(), 2u) << "the old clients end once the new ones have drawn";

    // One that dies is replaced at the next change.
    const std::vector<std::vector<std::string>> before = owned();
    ASSERT_EQ(runToEnd({"pkill", "-TERM", "-P", std::to_string(engine.pid()), "-f",
                        "swaybg -o HEADLESS-2"}),
              0);
    ASSERT_EQ(runToEnd(sway.as(InSandboxHome(box, {box.ctl(), "next"})), &out, 30s), 0)
        << out << engine.errors();
    EXPECT_EQ(owned().size(), 2u) << engine.errors();
    why.clear();
    EXPECT_TRUE(eventually([&] { return shows(0, nullptr); }, 20s) || shows(0, &why)) << why;

    // Killed, the engine takes its clients with it.
    engine.signal(SIGKILL);
    const pid_t killed = engine.pid();
    engine.wait(10s);
    auto anySwaybg = [&] {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string cmd = readText(e.path().string() + "/cmdline");
            if (cmd.rfind("swaybg", 0) == 0 && cmd.find(box.dataFolder) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually([&] { return !anySwaybg(); }, 5s))
        << "swaybg clients of engine " << killed << " outlived it";
}

// A Wayland desktop none of the backends serves (here one named labwc whose
// swaybg is missing), with XWayland beside it: its root window would take the
// picture unseen. Every change fails, is not counted, and the reason is told
// once for the whole run.
TEST(SwayMonitors, DesktopNobodyServesFailsEveryChangeAndSaysSoOnce) {
    if (!fs::exists("/usr/bin/sway") || !fs::exists("/usr/bin/Xwayland")) {
        GTEST_SKIP() << "sway or Xwayland is not installed";
    }
    Sandbox box;
    const std::vector<std::string> pictures = box.makePictures({"64x48:xc:red:png"});
    box.setInteger("ChangeOnStartup", 0);
    writeSessionUserLists(box, pictures);
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    MonitorsSession sway("", true);
    ASSERT_TRUE(sway.ready()) << sway.log();
    const std::string noPrograms = box.root + "/no-programs";
    fs::create_directories(noPrograms);
    Process engine(sway.as(InSandboxHome(box, {"env", "-u", "SWAYSOCK", "PATH=" + noPrograms,
                                               "XDG_CURRENT_DESKTOP=labwc", box.engine()})),
                   box.root + "/engine");
    std::string out;
    int status = 1;
    ASSERT_TRUE(eventually(
        [&] {
            status = runToEnd(sway.as(InSandboxHome(box, {box.ctl(), "next"})), &out, 30s);
            return status != 1;
        },
        30s))
        << out << engine.errors();
    EXPECT_EQ(status, 3) << out;
    EXPECT_EQ(runToEnd(sway.as(InSandboxHome(box, {box.ctl(), "next"})), &out, 30s), 3) << out;
    EXPECT_FALSE(box.string("Current").has_value());
    EXPECT_EQ(box.integer("ChangesCount").value_or(0), 0);
    const std::string errors = engine.errors();
    const std::string reason =
        "swaybg, which draws the wallpaper on this desktop, is not installed";
    const std::size_t first = errors.find(reason);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(reason, first + 1), std::string::npos) << "told once: " << errors;
    EXPECT_EQ(errors.find("did not take"), std::string::npos) << errors;
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

// The compositor's outputs with their pixel sizes; the work areas from sway's
// IPC, and where there is none (GNOME, KDE) from the X root window beside the
// compositor, which an Xvfb with _NET_WORKAREA stands in for.
TEST(SwayMonitors, WorkAreasFromTheIpcElseFromTheXRoot) {
    if (!fs::exists("/usr/bin/sway")) GTEST_SKIP() << "sway is not installed";
    MonitorsSession sway(
        "output HEADLESS-1 mode 800x600 position 0 0 scale 1\n"
        "output HEADLESS-2 mode 640x480 position 800 0 scale 2\n"
        "bar {\n position top\n status_command echo kestrine\n}\n",
        false);
    ASSERT_TRUE(sway.ready()) << sway.log();
    testing::XvfbSession x("1120x600x24");
    ASSERT_EQ(runToEnd({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        "0,40,1120,500"}),
              0);
    std::vector<platform::MonitorRect> bars;
    ASSERT_TRUE(eventually(
        [&] {
            bars = platform::VisibleWorkspaceRects(sway.ask("get_workspaces"));
            return bars.size() == 2 && bars[0].top > 0;
        },
        20s))
        << sway.ask("get_workspaces");
    auto text = [](const platform::MonitorRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    std::string out;
    ASSERT_EQ(runToEnd(sway.as({"DISPLAY=" + x.display(), MONITORS_PROBE}), &out, 20s), 0) << out;
    EXPECT_EQ(out, "HEADLESS-1 0,0,800,600 work " + text(bars[0]) +
                       " pixels 800x600 primary\nHEADLESS-2 800,0,1120,240 work " + text(bars[1]) +
                       " pixels 640x480\n");
    ASSERT_EQ(runToEnd(sway.as({"env", "-u", "SWAYSOCK", "-u", "I3SOCK", "DISPLAY=" + x.display(),
                                MONITORS_PROBE}),
                       &out, 20s),
              0)
        << out;
    EXPECT_EQ(out,
              "HEADLESS-1 0,0,800,600 work 0,40,800,540 pixels 800x600 primary\n"
              "HEADLESS-2 800,0,1120,240 work 800,40,1120,240 pixels 640x480\n");
    ASSERT_EQ(
        runToEnd(sway.as({"env", "-u", "SWAYSOCK", "-u", "I3SOCK", MONITORS_PROBE}), &out, 20s), 0)
        << out;
    EXPECT_EQ(out,
              "HEADLESS-1 0,0,800,600 work 0,0,800,600 pixels 800x600 primary\n"
              "HEADLESS-2 800,0,1120,240 work 800,0,1120,240 pixels 640x480\n")
        << "no source of work areas: the whole outputs";
}

// Without XWayland the settings window is a native Wayland window of its own.
TEST(SwayMonitors, SettingsWindowStartsWithoutXWayland) {
    if (!fs::exists("/usr/bin/sway")) GTEST_SKIP() << "sway is not installed";
    Sandbox box;
    fs::copy_file(std::string(KESTRINE_PROGRAM_DIR) + "/kestrine-ui",
                  box.programFolder + "kestrine-ui");
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
    MonitorsSession sway("", false);
    ASSERT_TRUE(sway.ready()) << sway.log();
    Process ui(sway.as(InSandboxHome(box, {box.programFolder + "kestrine-ui"})), box.root + "/ui");
    std::string tree;
    EXPECT_TRUE(eventually(
        [&] {
            tree = sway.ask("get_tree");
            return tree.find("\"app_id\": \"kestrine-ui\"") != std::string::npos &&
                   tree.find("\"shell\": \"xdg_shell\"") != std::string::npos;
        },
        20s))
        << ui.errors() << tree;
    EXPECT_TRUE(ui.running()) << ui.errors();
}

}  // namespace
}  // namespace kestrine::e2e
