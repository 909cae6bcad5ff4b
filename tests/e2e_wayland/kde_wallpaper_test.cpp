// The engine on a real headless KDE Plasma (KWin with XWayland, plasmashell)
// of two 800x600 outputs, the second at scale 2: its monitors are KWin's
// outputs with the panel's work area from the XWayland root, and each screen
// shows its own file, at the output's pixel size, as `rastrel convert` makes
// it for that size, in one picture a monitor or a picture of its own; and
// its part of one picture across both.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/support/kde_session.h"
#include "tests/support/screen_difference.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Output {
    const char* name;
    int32_t left;  // logical
    int32_t scale;
};
constexpr int32_t kPixelsWide = 800, kPixelsHigh = 600;
const Output kOutputs[] = {{"Virtual-0", 0, 1}, {"Virtual-1", 800, 2}};

// How far a screenshot is from the reference in rows [0, bottom), pixels off
// by more than 32 in one channel counted as far.
using Difference = ScreenDifference;
Difference compare(const platform::BmpPixels& shot, const platform::BmpPixels& ref,
                   uint32_t bottom) {
    if (shot.width != ref.width || shot.height != ref.height) return {};
    return CompareWithReference(shot, ref, {.endRow = bottom, .farAbove = 32});
}

class ScaledPlasma {
  public:
    explicit ScaledPlasma(const std::string& root)
        : kde_(root,
               {"--xwayland", "--width", std::to_string(kPixelsWide), "--height",
                std::to_string(kPixelsHigh), "--output-count", "2"},
               "output.Virtual-1.scale.2") {
        scaled_ =
            kde_.ready() &&
            kde_.script("print(screenGeometry(screenForConnector('Virtual-1')).width)") == "400";
    }
    bool ready() const { return scaled_; }
    const KdeSession& kde() const { return kde_; }

  private:
    KdeSession kde_;
    bool scaled_ = false;
};

// The monitors as the engine's source tells them in the session.
std::string monitors(const KdeSession& kde, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(MONITORS_PROBE);
    std::string out;
    runToEnd(kde.as(argv), &out, 20s);
    return out;
}

// Makes `bmp`, what output `output` should show of picture `picture`.
using Reference =
    std::function<bool(std::size_t output, const std::string& picture, const std::string& bmp)>;

// What `rastrel convert` makes of the picture for the output's pixels and work area.
Reference ownCanvas(const std::vector<int32_t>& workBottoms) {
    return [workBottoms](std::size_t i, const std::string& picture, const std::string& bmp) {
        const std::string bottom = std::to_string(workBottoms[i] * kOutputs[i].scale);
        return runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", picture, bmp,
                         "--use-workarea", "--screen",
                         std::to_string(kPixelsWide) + "x" + std::to_string(kPixelsHigh),
                         "--workarea", "0,0," + std::to_string(kPixelsWide) + "," + bottom}) == 0;
    };
}

// The output's part of what `rastrel convert` makes for the logical desktop,
// enlarged to the output's pixels as the scale asks.
Reference partOfSpanned(int32_t workBottom) {
    return [workBottom](std::size_t i, const std::string& picture, const std::string& bmp) {
        const Output& o = kOutputs[i];
        const std::string whole = bmp + ".whole.bmp";
        const int32_t w = kPixelsWide / o.scale, h = kPixelsHigh / o.scale;
        return runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", picture, whole,
                         "--use-workarea", "--screen", "1200x600", "--workarea",
                         "0,0,1200," + std::to_string(workBottom)}) == 0 &&
               runToEnd({"convert", whole, "-crop",
                         std::to_string(w) + "x" + std::to_string(h) + "+" +
                             std::to_string(o.left) + "+0",
                         "+repage", "-filter", "Triangle", "-resize",
                         std::to_string(kPixelsWide) + "x" + std::to_string(kPixelsHigh) + "!",
                         "-type", "TrueColor", "BMP3:" + bmp}) == 0;
    };
}

// Checks what the engine just made on each output, as a screenshot, against
// the reference of the picture that output should show, in rows above
// `workBottoms` (logical); and, so that a wrong picture cannot pass, that it
// is far from the other picture's.
void expectScreens(const KdeSession& kde, const Sandbox& box,
                   const std::vector<std::string>& pictures, const std::size_t (&shows)[2],
                   const std::vector<int32_t>& workBottoms, const Reference& reference,
                   const Difference& limit, const std::string& what) {
    for (std::size_t i = 0; i < 2; ++i) {
        const Output& o = kOutputs[i];
        const uint32_t bottom = uint32_t(workBottoms[i] * o.scale);
        std::optional<platform::BmpPixels> refs[2];
        for (std::size_t p = 0; p < 2; ++p) {
            const std::string file =
                box.root + "/ref-" + std::to_string(i) + std::to_string(p) + ".bmp";
            ASSERT_TRUE(reference(i, pictures[p], file)) << what << ": " << file;
            std::string error;
            refs[p] = platform::readBmpFile(file, error);
            ASSERT_TRUE(refs[p]) << error;
        }
        const platform::BmpPixels& ref = *refs[shows[i]];
        const platform::BmpPixels& other = *refs[1 - shows[i]];
        // The shell fades the new picture in.
        std::optional<platform::BmpPixels> shot;
        Difference d;
        eventually(
            [&] {
                shot = kde.screenshot(o.name);
                if (shot) d = compare(*shot, ref, bottom);
                return d.within(limit);
            },
            20s);
        ASSERT_TRUE(shot) << what << ": no screenshot of " << o.name;
        EXPECT_EQ(shot->width, uint32_t(kPixelsWide)) << o.name;
        EXPECT_EQ(shot->height, uint32_t(kPixelsHigh)) << o.name;
        EXPECT_TRUE(d.within(limit))
            << what << ": " << o.name << " against picture " << shows[i] + 1 << ": " << d;
        const Difference wrong = compare(*shot, other, bottom);
        EXPECT_GT(wrong.mean, 10) << what << ": " << o.name << " is as close to the other picture";
    }
}

TEST(KdeWallpaper, EachScreenItsOwnFileAtItsPixelSizeAndTheCompositorsMonitors) {
    for (const char* tool : {"/usr/bin/kwin_wayland", "/usr/bin/plasmashell", "/usr/bin/qdbus",
                             "/usr/bin/kscreen-doctor", "/usr/bin/Xwayland"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (runToEnd({"/usr/bin/python3", "-c", "import dbus"}) != 0) {
        GTEST_SKIP() << "no python3-dbus";
    }
    Sandbox desk;
    ASSERT_NO_FATAL_FAILURE(giveToSessionUser(desk));
    ScaledPlasma plasma(desk.root);
    ASSERT_TRUE(plasma.ready()) << plasma.kde().log();
    const KdeSession& kde = plasma.kde();

    // KWin's outputs in logical places with their pixels; the panel's work
    // area from XWayland's root window, which KWin keeps.
    const std::optional<std::string> panel =
        kde.script("var p = panels()[0]; print(p.location + ' ' + p.height + ' ' + p.screen)");
    ASSERT_TRUE(panel);
    const std::size_t space = panel->rfind(' ');
    ASSERT_EQ(panel->substr(0, panel->find(' ')), "bottom") << *panel;
    ASSERT_EQ(panel->substr(space + 1), "0") << *panel;
    const int32_t panelTop = kPixelsHigh - std::stoi(panel->substr(panel->find(' ') + 1));
    const std::string layout = "Virtual-0 0,0,800,600 work 0,0,800," + std::to_string(panelTop) +
                               " pixels 800x600 primary\n"
                               "Virtual-1 800,0,1200,300 work 800,0,1200,300 pixels 800x600\n";
    EXPECT_TRUE(eventually([&] { return monitors(kde) == layout; }, 20s)) << monitors(kde);
    EXPECT_EQ(monitors(kde, {"-u", "DISPLAY"}),
              "Virtual-0 0,0,800,600 work 0,0,800,600 pixels 800x600 primary\n"
              "Virtual-1 800,0,1200,300 work 800,0,1200,300 pixels 800x600\n")
        << "without XWayland, the whole outputs";

    // Wide and tall pictures, so that a wrong fit shows black where a picture
    // belongs; a square pattern that a wrong size smears.
    const std::vector<std::string> recipes = {"1000x500:pattern:checkerboard:png",
                                              "600x900:pattern:hexagons:png"};
    // Plasma draws a file of the output's pixels as it is, and the scaled
    // output's part of one spanned picture, of half its pixels each way, as
    // a triangle filter enlarges it.
    const Difference exact{1, 0.005};
    const std::vector<int32_t> bottoms = {panelTop, 300};
    const struct {
        int32_t mode;
        std::size_t shows[2];  // the picture of each output
        Reference reference;
        bool next;  // and then the same files again with the other picture in them
    } cases[] = {
        {1, {0, 0}, ownCanvas(bottoms), true},
        {3, {0, 1}, ownCanvas(bottoms), false},
        {2, {0, 0}, partOfSpanned(panelTop), false},
    };
    for (const auto& c : cases) {
        const std::string what = "MonitorMode " + std::to_string(c.mode);
        Sandbox box;
        const std::vector<std::string> pictures = box.makePictures(recipes);
        box.setInteger("ChangeOnStartup", 0);
        box.setInteger("ShowBaloons", 0);  // a notification would lie over the picture
        box.setInteger("MonitorMode", c.mode);
        box.setInteger("MatchOrientation", 0);
        box.setInteger("Index", 1);  // the next is the first
        writeSessionUserLists(box, pictures);
        ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
        Process engine(kde.as(InSandboxHome(box, {box.engine(), "-next"})), box.root + "/engine");
        ASSERT_TRUE(eventually([&] { return box.string("Current").has_value(); }, 30s))
            << what << "\n"
            << engine.errors() << kde.log();
        EXPECT_EQ(box.string("CurrentMonitors"), "Virtual-0\t" + pictures[c.shows[0]] +
                                                     "\r\nVirtual-1\t" + pictures[c.shows[1]] +
                                                     "\r\n");
        expectScreens(kde, box, pictures, c.shows, bottoms, c.reference, exact, what);

        if (c.next) {
            ASSERT_EQ(runToEnd(kde.as(InSandboxHome(box, {box.ctl(), "next"})), nullptr, 30s), 0);
            EXPECT_EQ(box.string("Current"), pictures[1]);
            expectScreens(kde, box, pictures, {1, 1}, bottoms, c.reference, exact, what + ", next");

            // An output gone and back: the picture is made again for each
            // layout, and the screen back shows it. The cases after this run
            // where KWin has written the panel's area at the scale before.
            const std::string one = "Virtual-0\t" + pictures[1] + "\r\n";
            const std::string two = one + "Virtual-1\t" + pictures[1] + "\r\n";
            for (const auto& change : {std::pair{"disable", one}, {"enable", two}}) {
                // Plain names: older clang, and so clang-tidy, refuses a lambda that
                // captures a structured binding.
                const char* setting = change.first;
                const std::string& want = change.second;
                ASSERT_EQ(
                    runToEnd(kde.as({"kscreen-doctor", std::string("output.Virtual-1.") + setting}),
                             nullptr, 20s),
                    0);
                EXPECT_TRUE(eventually([&] { return box.string("CurrentMonitors") == want; }, 5s))
                    << setting << ": " << box.string("CurrentMonitors").value_or("(none)") << "\n"
                    << engine.errors();
            }
            expectScreens(kde, box, pictures, {1, 1}, bottoms, c.reference, exact,
                          what + ", an output back");
        }
        // Qt's Wayland platform, not XWayland's.
        const std::string maps = readText("/proc/" + std::to_string(engine.pid()) + "/maps");
        EXPECT_NE(maps.find("platforms/libqwayland"), std::string::npos) << what;
        EXPECT_EQ(maps.find("platforms/libqxcb"), std::string::npos) << what;
        engine.signal(SIGTERM);
        EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
    }
}

}  // namespace
}  // namespace kestrine::e2e
