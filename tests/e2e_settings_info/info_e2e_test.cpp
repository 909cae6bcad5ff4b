// The statistics page and the dialogs as a user sees them: the real kestrine-ui on a
// private X server, opened with the keys and clicks a user would use, looked at
// through the X server's pixels and the store.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include "common/setting_access.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kCaption = "^Kestrine UI v2.0$";

// A window's pixels, 0x00RRGGBB, and where it is on the screen.
struct Picture {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int px, int py) const {
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(px)];
    }
};

Picture WindowPicture(const std::string& id) {
    Picture picture;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return picture;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(id));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        picture.width = geometry->width;
        picture.height = geometry->height;
        free(geometry);
        if (auto* at = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr)) {
            picture.x = at->dst_x;
            picture.y = at->dst_y;
            free(at);
        }
        auto* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              static_cast<std::uint16_t>(picture.width),
                                              static_cast<std::uint16_t>(picture.height), ~0u),
                                nullptr);
        if (image) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            picture.pixels.assign(data, data + xcb_get_image_data_length(image) / 4);
            for (std::uint32_t& p : picture.pixels) p &= 0x00FFFFFF;
            free(image);
        }
    }
    xcb_disconnect(c);
    return picture;
}

bool Uniform(const Picture& p, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        if (p.At(x, y) != p.At(x0, y)) return false;
    }
    return true;
}

// The statistics tree's rows in the value column [x0, x1): the selected first row is
// one filled band, and every row below ends in a one-pixel grid line. Row k lies
// between lines k-1 and k.
std::vector<int> RowLines(const Picture& p, int x0, int x1) {
    auto filled = [&](int y) { return Uniform(p, y, x0, x1) && p.At(x0, y) != 0xFFFFFF; };
    // The selection: eight lines or more of one colour (bars above it are gradients).
    int y = 0;
    for (int run = 0; y < p.height && run < 8; ++y) {
        run = filled(y) && y > 0 && p.At(x0, y) == p.At(x0, y - 1) ? run + 1 : 0;
    }
    while (y < p.height && filled(y)) ++y;
    std::vector<int> lines{y - 1};
    for (; y + 1 < p.height; ++y) {
        if (filled(y) && !filled(y + 1)) lines.push_back(y);
    }
    return lines;
}

int DifferingPixels(const Picture& a, const Picture& b, int top, int bottom, int x0, int x1) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
    }
    return n;
}

struct InfoDesktop : ::testing::Test {
    testing::XvfbSession display{"1024x768x24"};
    Sandbox box;
    std::unique_ptr<Process> ui;

    void SetUp() override {
        fs::copy_file(fs::path(KESTRINE_PROGRAM_DIR) / "kestrine-ui",
                      box.programFolder + "kestrine-ui");
        // A quiet, even desktop: picked colours and screenshots are the windows' own.
        runToEnd({"xsetroot", "-solid", "#3C6E5A"});
    }

    void TearDown() override {
        if (ui && ui->running()) ui->signal(SIGTERM);
        box.send(protocol::WM_CLOSE);
        eventually(
            [&] {
                return box.send(protocol::WM_ENGINE_UPTIME).status ==
                       platform::SendStatus::NotRunning;
            },
            10s);
    }

    SettingAccess Store() const { return SettingAccess(box.storeFile); }

    std::string StartUi(const std::string& name = "ui") {
        ui = std::make_unique<Process>(std::vector<std::string>{box.programFolder + "kestrine-ui"},
                                       box.root + "/" + name);
        return WaitFor(kCaption);
    }

    std::string WaitFor(const std::string& caption) {
        std::string id;
        EXPECT_TRUE(eventually([&] {
            auto found = visibleWindows(caption);
            if (found.empty()) return false;
            id = found.front();
            return true;
        })) << caption
            << (ui ? ui->errors() : std::string());
        return id;
    }

    void Keys(const std::string& window, const std::vector<std::string>& keys) {
        xdotool({"windowfocus", "--sync", window});
        for (const std::string& key : keys) xdotool({"key", "--delay", "40", key});
    }

    // Without --sync: it would wait for ever when the pointer is already there.
    void Click(int x, int y) {
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"});
    }

    void Screenshot(const std::string& window, const std::string& name) {
        const std::string dir = screenshotFolder();
        if (dir.empty()) return;
        fs::create_directories(dir);
        runToEnd({"import", "-window", window, dir + "/" + name + ".png"});
    }

    void CloseUi(const std::string& window) {
        Keys(window, {"alt+x"});
        ASSERT_EQ(ui->wait(20s), 0) << ui->errors();
    }
};

// The value column of the statistics tree in the window.
constexpr int kValueLeft = 270;
constexpr int kValueRight = 520;

TEST_F(InfoDesktop, StatisticsShowTheRunningEnginesTimeGrowingAndTheStoppedOne) {
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("ActivePage", 5);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1500ms);
    const Picture first = WindowPicture(window);
    Screenshot(window, "settings-statistics-en");
    std::this_thread::sleep_for(2200ms);
    const Picture later = WindowPicture(window);
    ASSERT_EQ(first.pixels.size(), later.pixels.size());
    const std::vector<int> lines = RowLines(first, kValueLeft, kValueRight);
    ASSERT_GE(lines.size(), 8u);
    auto changed = [&](const Picture& a, const Picture& b, int row) {
        return DifferingPixels(a, b, lines[static_cast<std::size_t>(row - 1)] + 1,
                               lines[static_cast<std::size_t>(row)], kValueLeft, kValueRight);
    };
    // Rows: 0 General, 1 date, 2 time, 3 up time, 4 Program, 5 total, 6 current run time.
    EXPECT_GT(changed(first, later, 2), 0);
    EXPECT_GT(changed(first, later, 6), 0);
    EXPECT_GT(changed(first, later, 5), 0);
    EXPECT_EQ(changed(first, later, 1), 0);

    // The engine stops: its row settles on "not running" while the clock goes on.
    box.send(protocol::WM_CLOSE);
    ASSERT_EQ(engine.wait(10s), 0);
    std::this_thread::sleep_for(1500ms);
    const Picture stopped = WindowPicture(window);
    Screenshot(window, "settings-statistics-stopped-en");
    std::this_thread::sleep_for(1500ms);
    const Picture stillStopped = WindowPicture(window);
    EXPECT_GT(changed(stopped, stillStopped, 2), 0);
    EXPECT_EQ(changed(stopped, stillStopped, 6), 0);
    EXPECT_GT(changed(later, stopped, 6), 0);
    CloseUi(window);
}

// The language's texts of every dialog, opened the user's way, and the colour
// dialog's screen picker taking the root window's colour.
class InfoDialogs : public InfoDesktop, public ::testing::WithParamInterface<const char*> {};

TEST_P(InfoDialogs, EveryDialogInTheLanguage) {
    const std::string lang = GetParam();
    const bool russian = lang == "ru";
    box.setString("Language", russian ? "Russian.lng" : "English.lng");
    box.setInteger("BackColor", 0x00FF00FF);  // magenta: the colour box is easy to find
    // The language and theme commands have no keys of their own: give them some.
    const SettingAccess store = Store();
    store.WriteSettingInteger("ShortCuts",
                              "Action \xE2\x84\x96"
                              "10 - PrimaryShortCut",
                              0x6000 | 'L');
    store.WriteSettingInteger("ShortCuts",
                              "Action \xE2\x84\x96"
                              "11 - PrimaryShortCut",
                              0x6000 | 'T');

    std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    struct Dialog {
        const char* key;
        const char* caption;
        const char* name;
    };
    const Dialog dialogs[] = {
        {"ctrl+m", russian ? "^Обратная связь$" : "^Feedback$", "report"},
        {"ctrl+shift+t", russian ? "^Тема интерфейса$" : "^Interface theme$", "theme"},
        {"ctrl+shift+l", russian ? "^Язык интерфейса$" : "^Language$", "languages"},
    };
    for (const Dialog& d : dialogs) {
        Keys(window, {d.key});
        const std::string id = WaitFor(d.caption);
        ASSERT_FALSE(id.empty()) << d.name;
        std::this_thread::sleep_for(300ms);
        Screenshot(id, std::string("dialog-") + d.name + "-" + lang);
        Keys(id, {"Escape"});
        EXPECT_TRUE(eventually([&] { return visibleWindows(d.caption).empty(); }, 5s)) << d.name;
    }

    // The colour box of page 0 opens the colour dialog.
    Picture page = WindowPicture(window);
    int boxX = -1, boxY = -1;
    for (int y = 0; y < page.height && boxX < 0; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (page.At(x, y) == 0xFF00FF) {
                boxX = x + 4;
                boxY = y + 4;
                break;
            }
        }
    }
    ASSERT_GE(boxX, 0) << "no colour box on page 0";
    Click(page.x + boxX, page.y + boxY);
    const std::string colour = WaitFor(russian ? "^Выбор цвета$" : "^Choose a colour$");
    ASSERT_FALSE(colour.empty());
    std::this_thread::sleep_for(300ms);
    Screenshot(colour, "dialog-colour-" + lang);
    const Picture dialog = WindowPicture(colour);
    // The other pages: the tab bar takes the focus with a click on the first tab.
    Click(dialog.x + 30, dialog.y + 20);
    for (const char* name : {"slh", "hexagon", "system"}) {
        Keys(colour, {"Right"});
        std::this_thread::sleep_for(300ms);
        Screenshot(colour, std::string("dialog-colour-") + name + "-" + lang);
    }
    // "Pick from the screen", then a click on the bare desktop.
    Click(dialog.x + 422 + 95, dialog.y + 328 + 13);
    std::this_thread::sleep_for(300ms);
    Click(5, 760);
    std::this_thread::sleep_for(300ms);
    Screenshot(colour, "dialog-colour-picked-" + lang);
    Click(dialog.x + 422 + 46, dialog.y + 366 + 13);  // OK
    EXPECT_TRUE(eventually(
        [&] { return visibleWindows(russian ? "^Выбор цвета$" : "^Choose a colour$").empty(); },
        5s));
    CloseUi(window);
    EXPECT_EQ(box.integer("BackColor"), 0x005A6E3C);  // the desktop's #3C6E5A as 0x00BBGGRR
}

INSTANTIATE_TEST_SUITE_P(Languages, InfoDialogs, ::testing::Values("en", "ru"));

// Each theme on the menu bar, a menu and the page; the window looks different in each.
TEST_F(InfoDesktop, EveryThemeOnTheWindowAndItsMenu) {
    box.setInteger("ActivePage", 5);
    std::vector<Picture> looks;
    for (const char* theme : {"Default", "Dream", "Office2003", "OfficeXP"}) {
        Store().WriteSettingString("View", "CurrentTheme", theme);
        const std::string window = StartUi(theme);
        ASSERT_FALSE(window.empty()) << theme;
        // Mapped is not yet painted: until then the window shows the desktop's colour.
        Picture before;
        EXPECT_TRUE(eventually([&] {
            before = WindowPicture(window);
            return before.At(300, 5) != 0x3C6E5Au;
        })) << theme;
        Click(before.x + 98, before.y + 10);  // the "View" menu
        std::this_thread::sleep_for(500ms);
        const std::string dir = screenshotFolder();
        if (!dir.empty()) {
            fs::create_directories(dir);
            runToEnd({"import", "-window", "root", "-crop",
                      std::to_string(before.width) + "x" + std::to_string(before.height) + "+" +
                          std::to_string(before.x) + "+" + std::to_string(before.y),
                      dir + "/theme-" + theme + ".png"});
        }
        xdotool({"key", "Escape"});
        looks.push_back(before);
        CloseUi(window);
    }
    // The menu bar's colours differ from theme to theme.
    for (std::size_t a = 0; a < looks.size(); ++a) {
        for (std::size_t b = a + 1; b < looks.size(); ++b) {
            EXPECT_NE(looks[a].At(300, 5), looks[b].At(300, 5)) << a << " " << b;
        }
    }
}

TEST_F(InfoDesktop, StatisticsInRussian) {
    box.setString("Language", "Russian.lng");
    box.setInteger("ActivePage", 5);
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1500ms);
    Screenshot(window, "settings-statistics-ru");
    // Scrolled to its end: the drives, folders and processes.
    Keys(window, {"End"});
    std::this_thread::sleep_for(700ms);
    Screenshot(window, "settings-statistics-end-ru");
    CloseUi(window);
}

TEST_F(InfoDesktop, AnErrorShowsTheErrorDialogAndTheProgramGoesOn) {
    for (const auto& [language, caption, lang] : {std::tuple{"English.lng", "^Error$", "en"},
                                                  std::tuple{"Russian.lng", "^Ошибка$", "ru"}}) {
        // A text where a number is read: the store raises, the handler shows it. (The
        // close before saved a number there.)
        box.setString("UIPriority", "high");
        box.setString("Language", language);
        ui = std::make_unique<Process>(std::vector<std::string>{box.programFolder + "kestrine-ui"},
                                       box.root + "/ui-" + lang);
        const std::string error = WaitFor(caption);
        ASSERT_FALSE(error.empty()) << lang;
        std::this_thread::sleep_for(300ms);
        Screenshot(error, std::string("dialog-exception-") + lang);
        // The value is read again while the settings load, and the start shows only its
        // first error, over the window already open.
        const auto windows = visibleWindows(kCaption);
        ASSERT_EQ(windows.size(), 1u) << lang;
        Keys(error, {"Return"});
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(visibleWindows(caption).empty()) << lang << ": a second error dialog";
        for (const std::string& id : visibleWindows(caption)) Keys(id, {"Return"});
        CloseUi(windows.front());
    }
}

}  // namespace
}  // namespace kestrine::e2e
