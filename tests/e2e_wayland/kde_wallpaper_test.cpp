// The engine on a real headless KDE Plasma (KWin with XWayland, plasmashell)
// of two 800x600 outputs, the second at scale 2: its monitors are KWin's
// outputs with the panel's work area from the XWayland root, and each screen
// shows its own file, at the output's pixel size, as `rastrel convert` makes
// it for that size, in one picture a monitor or a picture of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>

#include "tests/support/kde_session.h"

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

// How far a screenshot is from the reference in rows [0, bottom): the mean
// difference per channel and the share of pixels off by more than 32 in one.
// Plasma draws a bitmap of its output's pixel size pixel for pixel; the slack
// is for the end of its fade.
struct Difference {
    double mean = 1e9;
    double farShare = 1;
    bool close() const { return mean < 1 && farShare < 0.005; }
};
std::ostream& operator<<(std::ostream& out, const Difference& d) {
    return out << "mean " << d.mean << ", far " << d.farShare * 100 << " %";
}
Difference compare(const platform::BmpPixels& shot, const platform::BmpPixels& ref,
                   uint32_t bottom) {
    Difference d;
    if (shot.width != ref.width || shot.height != ref.height || bottom == 0) return d;
    double sum = 0;
    std::size_t far = 0, n = 0;
    for (uint32_t y = 0; y < bottom && y < ref.height; ++y) {
        for (uint32_t x = 0; x < ref.width; ++x, ++n) {
            const uint32_t a = shot.rows[std::size_t(y) * ref.width + x];
            const uint32_t b = ref.rows[std::size_t(y) * ref.width + x];
            int worst = 0;
            for (int shift : {0, 8, 16}) {
                const int diff = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                sum += diff;
                worst = std::max(worst, diff);
            }
            if (worst > 32) ++far;
        }
    }
    d.mean = sum / double(3 * n);
    d.farShare = double(far) / double(n);
    return d;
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

struct ScreenWant {
    std::size_t picture;  // of the case's list
    int32_t workBottom;   // logical, within the output
};

// Checks what the engine just made on each output, as a screenshot, against
// what `rastrel convert` makes of the picture that output should show; and,
// so that a wrong picture cannot pass, far from what the other would.
void expectScreens(const KdeSession& kde, const Sandbox& box,
                   const std::vector<std::string>& pictures, const ScreenWant (&want)[2],
                   const std::string& what) {
    for (std::size_t i = 0; i < 2; ++i) {
        const Output& o = kOutputs[i];
        const int32_t bottom = want[i].workBottom * o.scale;
        std::optional<platform::BmpPixels> refs[2];
        for (std::size_t p = 0; p < 2; ++p) {
            const std::string file = box.root + "/ref-" + std::to_string(i) + std::to_string(p);
            ASSERT_EQ(
                runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "convert", pictures[p],
                          file + ".bmp", "--use-workarea", "--screen",
                          std::to_string(kPixelsWide) + "x" + std::to_string(kPixelsHigh),
                          "--workarea",
                          "0,0," + std::to_string(kPixelsWide) + "," + std::to_string(bottom)}),
                0);
            std::string error;
            refs[p] = platform::readBmpFile(file + ".bmp", error);
            ASSERT_TRUE(refs[p]) << error;
        }
        const platform::BmpPixels& ref = *refs[want[i].picture];
        const platform::BmpPixels& other = *refs[1 - want[i].picture];
        // The shell fades the new picture in.
        std::optional<platform::BmpPixels> shot;
        Difference d;
        eventually(
            [&] {
                shot = kde.screenshot(o.name);
                if (shot) d = compare(*shot, ref, uint32_t(bottom));
                return d.close();
            },
            20s);
        ASSERT_TRUE(shot) << what << ": no screenshot of " << o.name;
        EXPECT_EQ(shot->width, uint32_t(kPixelsWide)) << o.name;
        EXPECT_EQ(shot->height, uint32_t(kPixelsHigh)) << o.name;
        EXPECT_TRUE(d.close()) << what << ": " << o.name << " against picture "
                               << want[i].picture + 1 << ": " << d;
        const Difference wrong = compare(*shot, other, uint32_t(bottom));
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
    const struct {
        int32_t mode;
        ScreenWant first[2];
        bool next;  // and then the same files again with other pictures in them
        ScreenWant second[2];
    } cases[] = {
        {1, {{0, panelTop}, {0, 300}}, true, {{1, panelTop}, {1, 300}}},
        {3, {{0, panelTop}, {1, 300}}, false, {}},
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
        const std::string second = c.mode == 3 ? pictures[1] : pictures[0];
        EXPECT_EQ(box.string("CurrentMonitors"),
                  "Virtual-0\t" + pictures[0] + "\r\nVirtual-1\t" + second + "\r\n");
        expectScreens(kde, box, pictures, c.first, what);

        if (c.next) {
            ASSERT_EQ(runToEnd(kde.as(InSandboxHome(box, {box.ctl(), "next"})), nullptr, 30s), 0);
            EXPECT_EQ(box.string("Current"), pictures[1]);
            expectScreens(kde, box, pictures, c.second, what + ", next");
        }
        engine.signal(SIGTERM);
        EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
    }
}

}  // namespace
}  // namespace kestrine::e2e
