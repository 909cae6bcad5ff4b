// The engine on a desktop as a user meets it: a real process on a private X
// server with a tray host, driven by pointer and keys from xdotool, seen
// through the X server's window list and screenshots.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "common/command_protocol.h"
#include "platform/hotkeys.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/wav_tone.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Win {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

std::string run(const std::vector<std::string>& argv) {
    std::string out;
    runToEnd(argv, &out);
    return out;
}

Win geometry(const std::string& id) {
    Win w{id};
    const std::string info = run({"xwininfo", "-id", id});
    std::smatch m;
    auto field = [&](const char* name) {
        std::regex re(std::string(name) + R"(:\s+(-?\d+))");
        return std::regex_search(info, m, re) ? std::stoi(m[1]) : 0;
    };
    w.x = field("Absolute upper-left X");
    w.y = field("Absolute upper-left Y");
    w.width = field("Width");
    w.height = field("Height");
    return w;
}

// The engine's mapped windows of a size, or of any size when 0.
std::vector<Win> engineWindows(int width = 0, int height = 0) {
    std::vector<Win> found;
    std::istringstream ids(run({"xdotool", "search", "--onlyvisible", "--classname", "kestrine"}));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty()) continue;
        Win w = geometry(id);
        if ((width == 0 || w.width == width) && (height == 0 || w.height == height))
            found.push_back(w);
    }
    return found;
}

// The icon's window inside the tray, found in the tree below the tray's panel.
std::optional<Win> trayIcon() {
    const std::string tree = run({"xwininfo", "-root", "-tree"});
    std::istringstream lines(tree);
    bool inPanel = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(\"panel\" \"trayer\")") != std::string::npos) inPanel = true;
        if (inPanel && line.find("(\"kestrine\" \"kestrine\")") != std::string::npos) {
            std::smatch m;
            if (std::regex_search(line, m,
                                  std::regex(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))")))
                return Win{
                    line.substr(line.find("0x"), line.find(' ', line.find("0x")) - line.find("0x")),
                    std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
        }
    }
    return std::nullopt;
}

// Where windows first appeared: the X server tells a client that asks of every
// top-level window's creation, moves and mapping, in their order.
class MapWatch {
  public:
    MapWatch() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~MapWatch() { xcb_disconnect(c_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    // The places where windows of this size were when they were mapped.
    std::vector<std::pair<int, int>> mappedAt(int width, int height) {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            switch (e->response_type & 0x7F) {
                case XCB_CREATE_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    if (n->parent == root_) place_[n->window] = {n->x, n->y, n->width, n->height};
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    if (n->event == root_) place_[n->window] = {n->x, n->y, n->width, n->height};
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    auto found = place_.find(n->window);
                    if (found != place_.end()) mapped_.push_back(found->second);
                    break;
                }
                default:
                    break;
            }
            std::free(e);
        }
        std::vector<std::pair<int, int>> at;
        for (const Place& p : mapped_)
            if (p.width == width && p.height == height) at.emplace_back(p.x, p.y);
        return at;
    }

  private:
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    std::map<xcb_window_t, Place> place_;
    std::vector<Place> mapped_;
};

using Places = std::vector<std::pair<int, int>>;

// (mousemove --sync would wait for ever when the pointer is already there.)
void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    runToEnd(argv);
    if (args[0] == "mousemove") std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Saved for the documentation when KESTRINE_SCREENSHOTS names a folder.
void screenshot(const std::string& name, const std::optional<Win>& crop = std::nullopt) {
    const std::string dir = screenshotFolder();
    if (dir.empty()) return;
    fs::create_directories(dir);
    std::vector<std::string> argv{"import", "-window", "root"};
    if (crop) {
        argv.push_back("-crop");
        argv.push_back(std::to_string(crop->width) + "x" + std::to_string(crop->height) + "+" +
                       std::to_string(crop->x) + "+" + std::to_string(crop->y));
    }
    argv.push_back(dir + "/" + name + ".png");
    runToEnd(argv);
}

struct TrayDesktop : ::testing::Test {
    testing::XvfbSession x{"800x600x24"};
    Sandbox box;
    std::unique_ptr<Process> tray;
    std::unique_ptr<Process> engine;
    std::vector<std::string> pictures;

    void SetUp() override {
        // No notification server: balloons come from the icon.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + box.root + "/no-bus").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (box.root + "/audio.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "100", 1);
        startTray();
        box.setInteger("ChangeType", 0);
        box.setInteger("ChangeOnStartup", 0);
        box.setInteger("IntervalValue", 60);
    }

    void startTray(const std::string& monitor = "0") {
        tray = std::make_unique<Process>(
            std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right",
                                     "--widthtype", "request", "--height", "24", "--monitor",
                                     monitor},
            box.root + "/trayer");
        ASSERT_TRUE(eventually(
            [] {
                return run({"xwininfo", "-root", "-tree"}).find("\"trayer\")") != std::string::npos;
            },
            10s));
    }

    void makePictures() {
        pictures = box.makePictures({"640x480:gradient:red-blue:jpg", "300x200:plasma:fractal:png",
                                     "1024x300:pattern:checkerboard:bmp"});
    }

    Win startEngine() {
        engine = std::make_unique<Process>(box.engineCommand(), box.root + "/engine");
        EXPECT_TRUE(box.waitForEngine(20s)) << engine->errors();
        std::optional<Win> icon;
        // Embedded and shown: only then does a click reach it.
        EXPECT_TRUE(eventually(
            [&] {
                return (icon = trayIcon()).has_value() &&
                       run({"xwininfo", "-id", icon->id}).find("IsViewable") != std::string::npos;
            },
            10s))
            << engine->errors();
        std::this_thread::sleep_for(300ms);
        return icon.value_or(Win{});
    }

    void click(const Win& icon, int button, const std::vector<std::string>& held = {}) {
        const std::string cx = std::to_string(icon.x + icon.width / 2);
        const std::string cy = std::to_string(icon.y + icon.height / 2);
        xdo({"mousemove", cx, cy});
        for (const auto& k : held) xdo({"keydown", k});
        xdo({"click", std::to_string(button)});
        for (const auto& k : held) xdo({"keyup", k});
    }

    // A right click, then the menu on screen and taking keys: keys sent before
    // it is there go elsewhere.
    Win openMenu(const Win& icon) {
        click(icon, 3);
        Win menu;
        EXPECT_TRUE(eventually(
            [&] {
                for (const Win& w : engineWindows())
                    if (w.height > 100) return menu = w, true;
                return false;
            },
            10s))
            << "no menu";
        std::this_thread::sleep_for(300ms);
        return menu;
    }

    bool indexBecomes(int32_t want) {
        return eventually([&] { return box.integer("Index") == want; }, 10s);
    }

    std::vector<Win> infoWindows() { return engineWindows(445, 325); }
};

TEST_F(TrayDesktop, ClicksOnTheIconByTrayClickAction) {
    makePictures();
    Win icon = startEngine();
    EXPECT_EQ(icon.width, 22);

    click(icon, 1);
    EXPECT_TRUE(indexBecomes(1)) << engine->errors();
    // "Index" is stored before the conversion, "Current" once the desktop shows it.
    EXPECT_TRUE(eventually([&] { return box.string("Current") == pictures[1]; }, 10s));
    click(icon, 1, {"ctrl"});
    EXPECT_TRUE(indexBecomes(0));

    box.setInteger("TrayClickAction", 7);
    click(icon, 1);
    EXPECT_TRUE(indexBecomes(1));

    box.setInteger("TrayClickAction", 2);
    click(icon, 1);
    EXPECT_TRUE(eventually([&] { return infoWindows().size() == 1; }, 10s));
    EXPECT_EQ(box.integer("Index"), 1);
    // Asking again while it is open changes nothing.
    click(icon, 2);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(infoWindows().size(), 1u);
    xdo({"key", "Escape"});
    EXPECT_TRUE(eventually([&] { return infoWindows().empty(); }, 10s));

    // 0: the settings program, started from the program folder as it is not running.
    {
        std::ofstream ui(box.programFolder + "kestrine-ui");
        ui << "#!/bin/sh\ntouch " << box.root << "/settings-started\n";
    }
    fs::permissions(box.programFolder + "kestrine-ui", fs::perms::owner_all);
    box.setInteger("TrayClickAction", 0);
    click(icon, 1);
    EXPECT_TRUE(eventually([&] { return fs::exists(box.root + "/settings-started"); }, 10s));
    EXPECT_EQ(box.integer("Index"), 1);

    // The middle button opens it whatever the setting.
    box.setInteger("TrayClickAction", 1);
    click(icon, 2);
    EXPECT_TRUE(eventually([&] { return infoWindows().size() == 1; }, 10s));
    EXPECT_EQ(box.integer("Index"), 1);
}

// A busy engine (here: stopped) handles a Ctrl+click after the key is up
// again; the click still goes back, as the keys were held when it was made.
TEST_F(TrayDesktop, CtrlClickCountsTheKeysHeldAtTheClick) {
    makePictures();
    Win icon = startEngine();
    engine->signal(SIGSTOP);
    click(icon, 1, {"ctrl"});
    engine->signal(SIGCONT);
    EXPECT_TRUE(indexBecomes(2)) << "Index " << box.integer("Index").value_or(-1);
}

TEST_F(TrayDesktop, RestingOnTheIconOpensTheInformationWindow) {
    makePictures();
    box.setInteger("TrayClickAction", 0);  // a click must not change anything visible
    Win icon = startEngine();
    const std::string cx = std::to_string(icon.x + icon.width / 2);
    const std::string cy = std::to_string(icon.y + icon.height / 2);
    // Arriving from outside is an enter, not a movement; the pointer moves on
    // the icon by a pixel, as a hand does.
    auto restOnIcon = [&] {
        xdo({"mousemove", cx, cy});
        xdo({"mousemove_relative", "1", "0"});
    };

    // Resting, then leaving the icon before the time is up.
    restOnIcon();
    std::this_thread::sleep_for(1500ms);
    xdo({"mousemove", "400", "300"});
    std::this_thread::sleep_for(3500ms);
    EXPECT_TRUE(infoWindows().empty());

    // Resting, then a click.
    restOnIcon();
    std::this_thread::sleep_for(1500ms);
    box.setInteger("TrayClickAction", 5);
    box.setInteger("Index", 0);
    xdo({"click", "1"});
    EXPECT_TRUE(indexBecomes(1));
    std::this_thread::sleep_for(3500ms);
    EXPECT_TRUE(infoWindows().empty());

    // Resting: it opens.
    xdo({"mousemove", "400", "300"});
    restOnIcon();
    EXPECT_TRUE(eventually([&] { return infoWindows().size() == 1; }, 8s)) << engine->errors();
}

// The thumbnail `reference` somewhere in `shot` (0x00RRGGBB rows of width w).
std::optional<std::pair<int, int>> find(const std::vector<uint32_t>& shot, int w, int h,
                                        const platform::BmpPixels& reference) {
    const int rw = int(reference.width), rh = int(reference.height);
    for (int y = 0; y + rh <= h; ++y)
        for (int x = 0; x + rw <= w; ++x) {
            bool same = true;
            for (int j = 0; j < rh && same; j += (j == 0 ? 1 : 7))
                for (int i = 0; i < rw && same; ++i)
                    same = (shot[size_t(y + j) * size_t(w) + size_t(x + i)] & 0xffffff) ==
                           reference.rows[size_t(j) * size_t(rw) + size_t(i)];
            if (same) return std::make_pair(x, y);
        }
    return std::nullopt;
}

platform::BmpPixels thumbReference(const Sandbox& box, const std::string& picture) {
    const std::string out = box.root + "/thumb.bmp";
    EXPECT_EQ(runToEnd({std::string(KESTRINE_PROGRAM_DIR) + "/rastrel", "thumb", picture, out,
                        "--size", "200x150", "--large", "6", "--small", "0", "--filter", "1"}),
              0);
    std::string error;
    return platform::readBmpFile(out, error).value_or(platform::BmpPixels{});
}

TEST_F(TrayDesktop, InformationWindowShowsTheNeighboursAndFollowsChanges) {
    makePictures();
    // No balloon over the thumbnails.
    box.setInteger("ShowBaloons", 0);
    Win icon = startEngine();
    MapWatch watch;
    click(icon, 2);
    std::vector<Win> windows;
    ASSERT_TRUE(eventually([&] { return (windows = infoWindows()).size() == 1; }, 10s));
    const Win info = windows[0];
    // 10 pixels from the right and bottom of the screen (no window manager: no frame),
    // there from the moment it appears.
    EXPECT_EQ(watch.mappedAt(445, 325), (Places{{800 - 445 - 10, 600 - 325 - 10}}));
    EXPECT_EQ(info.x, 800 - 445 - 10);
    EXPECT_EQ(info.y, 600 - 325 - 10);

    // Index 0 of 3: previous is entry 2, next entry 1; both arrive from the loaders.
    const auto previous = thumbReference(box, pictures[2]);
    const auto next = thumbReference(box, pictures[1]);
    std::optional<std::pair<int, int>> at, nextAt;
    ASSERT_TRUE(eventually(
        [&] {
            const auto shot = rootPixels();
            at = find(shot, 800, 600, previous);
            nextAt = find(shot, 800, 600, next);
            return at && nextAt;
        },
        10s));
    EXPECT_EQ(nextAt->first - at->first, 210);
    EXPECT_EQ(nextAt->second, at->second);
    screenshot("information-window", info);

    // The next link changes the wallpaper; the window follows.
    xdo({"mousemove", std::to_string(nextAt->first + 30), std::to_string(nextAt->second + 167)});
    xdo({"click", "1"});
    EXPECT_TRUE(indexBecomes(1)) << engine->errors();
    const auto nowNext = thumbReference(box, pictures[2]);
    const auto nowPrevious = thumbReference(box, pictures[0]);
    EXPECT_TRUE(eventually(
        [&] {
            const auto shot = rootPixels();
            return find(shot, 800, 600, nowNext) == nextAt &&
                   find(shot, 800, 600, nowPrevious) == at;
        },
        10s));
    // A change by command moves it on too.
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL);
    EXPECT_TRUE(eventually([&] { return find(rootPixels(), 800, 600, next) == nextAt; }, 10s));

    // Leaving it after having been inside closes it.
    xdo({"mousemove", "200", "100"});
    EXPECT_TRUE(eventually([&] { return infoWindows().empty(); }, 5s));
}

TEST_F(TrayDesktop, FewPicturesShowOnlyTheStatistics) {
    pictures = box.makePictures({"640x480:gradient:red-blue:jpg", "300x200:plasma:fractal:png"});
    Win icon = startEngine();
    click(icon, 2);
    std::vector<Win> windows;
    ASSERT_TRUE(eventually([&] { return (windows = infoWindows()).size() == 1; }, 10s));
    EXPECT_FALSE(find(rootPixels(), 800, 600, thumbReference(box, pictures[1])));
    screenshot("information-window-statistics", windows[0]);
}

TEST_F(TrayDesktop, RightClickMenusAndTheirItems) {
    makePictures();
    box.setInteger("UseTimeOut", 1);
    box.setInteger("TimeOutValue", 60);
    box.setInteger("ChangeOnStartup", 1);
    Win icon = startEngine();

    // During the pause: the pause menu; its cancel item makes the start-up change.
    click(icon, 3);
    std::vector<Win> menus;
    ASSERT_TRUE(eventually(
        [&] {
            return !(menus = engineWindows()).empty() && [&] {
                for (auto& w : menus)
                    if (w.height > 40) return true;
                return false;
            }();
        },
        5s));
    std::this_thread::sleep_for(700ms);
    for (const Win& w : engineWindows())
        if (w.height > 40) screenshot("pause-menu", Win{"", w.x, w.y, w.width, w.height});
    xdo({"key", "Down", "Return"});
    EXPECT_TRUE(indexBecomes(1)) << engine->errors();

    // After it: the tray menu; its first item is the next wallpaper.
    click(icon, 3);
    ASSERT_TRUE(eventually(
        [&] {
            for (const Win& w : engineWindows())
                if (w.height > 100) return true;
            return false;
        },
        5s));
    std::this_thread::sleep_for(300ms);
    for (const Win& w : engineWindows())
        if (w.height > 100) screenshot("tray-menu", Win{"", w.x, w.y, w.width, w.height});
    xdo({"key", "Down", "Return"});
    EXPECT_TRUE(indexBecomes(2));

    // The About box, while the engine goes on working.
    openMenu(icon);
    xdo({"key", "Up", "Up", "Return"});  // Exit, About
    std::vector<Win> about;
    ASSERT_TRUE(eventually([&] { return (about = engineWindows(400, 220)).size() == 1; }, 5s));
    screenshot("about-box", about[0]);
    EXPECT_EQ(box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL).status,
              platform::SendStatus::Answered);
    EXPECT_TRUE(indexBecomes(0));
    xdo({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return engineWindows(400, 220).empty(); }, 5s));

    // Exit.
    openMenu(icon);
    xdo({"key", "Up", "Return"});
    EXPECT_EQ(engine->wait(10s), 0);
}

TEST_F(TrayDesktop, HelpItemOpensTheHelpPageWithTheDesktopsOpener) {
    makePictures();
    // The desktop's opener, standing in for a browser: it notes what it was asked to open.
    const std::string bin = box.root + "/bin";
    fs::create_directories(bin);
    {
        std::ofstream opener(bin + "/xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << box.root << "/opened\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    // The engine speaks English: its page, not the built-in default's.
    fs::create_directories(box.programFolder + "Help");
    for (const char* page : {"index.htm", "index.en.htm", "index.de.htm"}) {
        std::ofstream(box.programFolder + "Help/" + page) << "<p>" << page << "</p>";
    }
    Win icon = startEngine();
    setenv("PATH", path.c_str(), 1);
    openMenu(icon);
    xdo({"key", "Up", "Up", "Up", "Return"});  // Exit, About, Help
    EXPECT_TRUE(eventually(
        [&] {
            return box.readFile(box.root + "/opened")
                       .find(box.programFolder + "Help/index.en.htm") != std::string::npos;
        },
        5s))
        << box.readFile(box.root + "/opened");
}

TEST_F(TrayDesktop, SoundPlaysAndTheMenuStopsIt) {
    makePictures();
    // Played at about a real device's pace, so that it is still playing when the
    // menu opens and stops only when told (a tone written out at once would end
    // before the menu, and the poll would stop its output at a time of its own).
    setenv("SDL_DISKAUDIODELAY", "100", 1);
    kestrine::testing::WriteTone(box.root + "/tone.wav", 30000);
    box.setInteger("PlaySound", 1);
    box.setString("SoundFile", box.root + "/tone.wav");
    Win icon = startEngine();
    click(icon, 1);
    EXPECT_TRUE(indexBecomes(1));
    const std::string audio = box.root + "/audio.raw";
    auto audioBytes = [&] {
        std::error_code ec;
        const auto size = fs::file_size(audio, ec);
        return ec ? 0 : size;
    };
    EXPECT_TRUE(eventually([&] { return audioBytes() > 0; }, 5s));
    auto stillGrowing = [&] {
        const auto before = audioBytes();
        std::this_thread::sleep_for(400ms);
        return audioBytes() != before;
    };
    EXPECT_TRUE(stillGrowing()) << "not playing";

    // Items 2 and 3 are there now: the fourth item down is the stop item.
    const Win withSound = openMenu(icon);
    xdo({"key", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(eventually([&] { return !stillGrowing(); }, 5s)) << "still playing";
    const auto stoppedAt = audioBytes();
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(audioBytes(), stoppedAt) << "playing again";
    // Without a sound the fourth item down is the information window.
    const Win without = openMenu(icon);
    EXPECT_LT(without.height, withSound.height) << "the stop item and its separator stayed";
    xdo({"key", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(eventually([&] { return infoWindows().size() == 1; }, 5s));
    EXPECT_EQ(box.integer("Index"), 1);
}

TEST_F(TrayDesktop, HotKeysChangeAndReportCombinationsHeldElsewhere) {
    makePictures();
    // Ctrl + Alt + N for the next wallpaper, held by another program at start.
    box.setString("NextWallShortCut", std::to_string(0x4000 | 0x8000 | 'N'));
    box.setString("PrevWallShortCut", std::to_string(-(0x4000 | 'P')));
    auto other = platform::CreateX11HotKeys();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->registerHotKey(1, platform::kModControl | platform::kModAlt, 'N'));
    Win icon = startEngine();
    EXPECT_TRUE(eventually(
        [&] { return engine->errors().find("\"Ctrl + Alt + N\"") != std::string::npos; }, 5s))
        << engine->errors();
    std::this_thread::sleep_for(300ms);
    for (const Win& w : engineWindows())
        if (w.height > 30 && w.height < 200 && w.width > 100)
            screenshot("balloon", Win{"", std::max(0, w.x - 10), std::max(0, w.y - 10),
                                      800 - std::max(0, w.x - 10), 600 - std::max(0, w.y - 10)});

    // Win + Ctrl + P works meanwhile.
    xdo({"key", "super+ctrl+p"});
    EXPECT_TRUE(indexBecomes(2));

    // Freed and reloaded: the engine has it.
    other->unregisterHotKey(1);
    box.send(protocol::WM_ENGINE_RELOAD);
    xdo({"key", "ctrl+alt+n"});
    EXPECT_TRUE(indexBecomes(0));
    EXPECT_FALSE(other->registerHotKey(1, platform::kModControl | platform::kModAlt, 'N'));

    // Cleared and reloaded: the combination is free again.
    box.setString("NextWallShortCut", "0");
    box.send(protocol::WM_ENGINE_RELOAD);
    EXPECT_TRUE(other->registerHotKey(1, platform::kModControl | platform::kModAlt, 'N'));
    xdo({"key", "ctrl+alt+n"});
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(box.integer("Index"), 0);
    (void)icon;
}

TEST_F(TrayDesktop, IconComesBackWhenTheTrayRestarts) {
    makePictures();
    startEngine();
    tray->signal(SIGTERM);
    tray->wait(5s);
    EXPECT_TRUE(eventually([] { return !trayIcon(); }, 5s));
    startTray();
    EXPECT_TRUE(eventually([] { return trayIcon().has_value(); }, 10s));
}

// Two monitors side by side, the left one primary: the tray at the bottom
// right lies on the other, and the window opens in that one's corner.
TEST_F(TrayDesktop, InformationWindowOnTheMonitorOfTheTrayIcon) {
    ASSERT_EQ(runToEnd({"xrandr", "--setmonitor", "*left", "400/100x600/150+0+0", "screen"}), 0);
    ASSERT_EQ(runToEnd({"xrandr", "--setmonitor", "right", "400/100x600/150+400+0", "none"}), 0);
    // The tray on the second monitor (the primary is listed first).
    tray->signal(SIGTERM);
    tray->wait(5s);
    startTray("1");
    makePictures();
    box.setInteger("ShowBaloons", 0);
    Win icon = startEngine();
    ASSERT_GE(icon.x, 400);
    MapWatch watch;
    click(icon, 2);
    std::vector<Win> windows;
    ASSERT_TRUE(eventually([&] { return (windows = infoWindows()).size() == 1; }, 10s))
        << engine->errors();
    // Mapped there at once: a window shown first elsewhere and moved later is
    // seen, and found by a test, where it does not belong.
    EXPECT_EQ(watch.mappedAt(445, 325), (Places{{400 + 400 - 445 - 10, 600 - 325 - 10}}));
    EXPECT_EQ(windows[0].x, 400 + 400 - 445 - 10);
    EXPECT_EQ(windows[0].y, 600 - 325 - 10);
}

}  // namespace
}  // namespace kestrine::e2e
