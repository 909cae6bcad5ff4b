// kestrine-ui as a user runs it: the real program on a private X server with its own
// home, keys typed with xdotool, the store, the list files, the engine's endpoint and the
// root window's pixels looked at from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "common/list_files.h"
#include "common/settings_schema.h"
#include "platform/command_endpoint.h"
#include "platform/single_instance.h"
#include "tests/common_store/test_support.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kCaption = "^Kestrine UI v2.0$";

// The root's children from bottom to top.
std::vector<std::uint32_t> StackingOrder() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<std::uint32_t> order;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            order.assign(children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
    }
    xcb_disconnect(c);
    return order;
}

// The outer rectangle of a window's frame, as the window manager drew it: the client's
// corner and size from the server, widened by the extents the manager set. Nothing while
// the manager has set none.
struct FrameRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool framed = false;
    int centreX() const { return left + width / 2; }
    int centreY() const { return top + height / 2; }
};
std::optional<FrameRect> FrameOf(const std::string& window) {
    int extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    const std::string property = outputOf({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    const std::size_t equals = property.find(" = ");
    if (equals == std::string::npos ||
        std::sscanf(property.c_str() + equals + 3, "%d, %d, %d, %d", &extents[0], &extents[1],
                    &extents[2], &extents[3]) != 4) {
        return std::nullopt;
    }
    const std::string info = outputOf({"xwininfo", "-id", window});
    auto field = [&info](const std::string& name) {
        const std::size_t at = info.find(name + ":");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
    };
    FrameRect frame;
    frame.framed = extents[0] + extents[1] + extents[2] + extents[3] > 0;
    frame.left = field("Absolute upper-left X") - extents[0];
    frame.top = field("Absolute upper-left Y") - extents[2];
    frame.width = field("Width") + extents[0] + extents[1];
    frame.height = field("Height") + extents[2] + extents[3];
    return frame;
}

struct SettingsDesktop : ::testing::Test {
    testing::XvfbSession x{"1024x768x24"};
    Sandbox box;
    std::unique_ptr<Process> ui;

    void SetUp() override {
        const fs::path built = KESTRINE_PROGRAM_DIR;
        fs::copy_file(built / "kestrine-ui", box.programFolder + "kestrine-ui");
        fs::create_directories(box.programFolder + "Help");
        fs::copy_file(fs::path(KESTRINE_HELP_DIR) / "index.htm",
                      box.programFolder + "Help/index.htm");
    }

    void TearDown() override {
        // An engine the settings program started is not our child: ask it to go.
        box.send(protocol::WM_CLOSE);
        eventually(
            [&] {
                return box.send(protocol::WM_ENGINE_UPTIME).status ==
                       platform::SendStatus::NotRunning;
            },
            10s);
    }

    std::string ui_path() const { return box.programFolder + "kestrine-ui"; }

    // Starts kestrine-ui and waits for its window; the window's id.
    std::string StartUi(const std::string& name = "ui") {
        ui = std::make_unique<Process>(std::vector<std::string>{ui_path()}, box.root + "/" + name);
        return WaitForWindow();
    }

    std::string WaitForWindow() {
        std::string id;
        EXPECT_TRUE(eventually([&] {
            auto found = visibleWindows(kCaption);
            if (found.empty()) return false;
            id = found.front();
            return true;
        })) << (ui ? ui->errors() : std::string());
        return id;
    }

    // Keys go where the focus is; without a window manager the test gives it.
    void Keys(const std::string& window, const std::vector<std::string>& keys) {
        xdotool({"windowfocus", "--sync", window});
        for (const std::string& key : keys) xdotool({"key", "--delay", "40", key});
    }

    void CloseUi(const std::string& window) {
        Keys(window, {"alt+x"});
        ASSERT_EQ(ui->wait(20s), 0) << ui->errors();
    }

    // Every stored value as "key|name" -> "type:data".
    std::map<std::string, std::string> Dump() const {
        std::map<std::string, std::string> values;
        std::istringstream rows(
            outputOf({"sqlite3", "-separator", "\t", box.storeFile,
                      "SELECT path || '|' || name, type || ':' || quote(data) FROM vals"}));
        for (std::string row; std::getline(rows, row);) {
            const std::size_t tab = row.find('\t');
            if (tab != std::string::npos) values[row.substr(0, tab)] = row.substr(tab + 1);
        }
        return values;
    }

    std::string List(bool shuffled) const {
        return box.readFile(ListFilePath(box.dataFolder, LogonName(), shuffled).string());
    }

    void Screenshot(const std::string& window, const std::string& name) {
        const std::string dir = screenshotFolder();
        if (dir.empty()) return;
        fs::create_directories(dir);
        runToEnd({"import", "-window", window, dir + "/" + name + ".png"});
    }
};

const std::string kRoot = "Software\\Tolvik soft\\Kestrine|";

TEST_F(SettingsDesktop, FirstStartOnAnEmptyStoreSavesTheDefaults) {
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Screenshot(window, "settings-page0-en");
    Keys(window, {"alt+5"});
    Screenshot(window, "settings-page4-en");
    Keys(window, {"alt+1"});
    CloseUi(window);

    const std::pair<const char*, const char*> want[] = {
        {"ChangeType", "4:2"},
        {"IntervalType", "4:1"},
        {"IntervalValue", "4:3"},
        {"Filter", "4:5"},
        {"BackColor", "4:0"},
        {"LargeViewType", "4:6"},
        {"SmallViewType", "4:6"},
        {"ShowUIShortCut", "1:'0'"},
        {"PrevWallShortCut", "1:'0'"},
        {"NextWallShortCut", "1:'0'"},
        {"PlaySound", "4:0"},
        {"SoundFile", "1:''"},
        {"TaskBarSize", "4:1"},
        {"CorePriority", "4:5"},
        {"UIPriority", "4:2"},
        {"TrayClickAction", "4:1"},
        {"ChangeOnStartup", "4:1"},
        {"CloseAfterChange", "4:0"},
        {"ShowBaloons", "4:1"},
        {"AutoStartup", "4:0"},
        {"UseTimeOut", "4:1"},
        {"TimeOutValue", "4:60"},
        {"Count", "4:0"},
        {"ActivePage", "4:0"},
        {"Applications", "1:''"},
        {"PreviewScale", "4:100"},
    };
    const auto values = Dump();
    for (const auto& [name, value] : want) {
        auto it = values.find(kRoot + name);
        ASSERT_NE(it, values.end()) << name;
        EXPECT_EQ(it->second, value) << name;
    }
    // The window was centred on the 1024 x 768 screen, and is remembered there.
    EXPECT_EQ(values.at("Software\\Tolvik soft\\Kestrine\\Positions|TMain - Left"), "4:212");
    EXPECT_EQ(values.at("Software\\Tolvik soft\\Kestrine\\Positions|TMain - Top"), "4:136");
    EXPECT_EQ(List(false), "");
    EXPECT_EQ(List(true), "");  // random order: the shuffled file is written, empty
    EXPECT_FALSE(fs::exists(box.root + "/home/.config/autostart/kestrine.desktop"));
}

TEST_F(SettingsDesktop, RussianTextsOnTheFirstStart) {
    box.setString("Language", "Russian.lng");
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Screenshot(window, "settings-page0-ru");
    Keys(window, {"alt+5"});
    Screenshot(window, "settings-page4-ru");
    CloseUi(window);
    EXPECT_EQ(Dump().at(kRoot + "ActivePage"), "4:4");
}

TEST_F(SettingsDesktop, ChangedControlsChangeExactlyTheirValues) {
    box.setInteger("ChangeType", 1);
    box.setInteger("IntervalValue", 10);
    box.setInteger("Filter", 3);
    box.setInteger("CorePriority", 1);
    const std::vector<std::string> paths{"/pictures/one.jpg", "/pictures/two.png",
                                         "/pictures/three.bmp"};
    box.writeList(paths);
    fs::remove(ListFilePath(box.dataFolder, LogonName(), true));

    // Opened and closed untouched: what was stored stays, the rest is added.
    std::string window = StartUi("first");
    CloseUi(window);
    const auto before = Dump();
    EXPECT_EQ(before.at(kRoot + "ChangeType"), "4:1");
    EXPECT_EQ(before.at(kRoot + "CorePriority"), "4:1");
    EXPECT_EQ(List(false), ListFileBytes(paths));
    EXPECT_FALSE(fs::exists(ListFilePath(box.dataFolder, LogonName(), true)));

    // The focus starts on the change order: one down (to random), the interval one
    // up, the filter one down.
    window = StartUi("second");
    Keys(window, {"Down", "Tab", "Tab", "Up", "Tab", "Down"});
    CloseUi(window);
    auto after = Dump();
    EXPECT_EQ(after.at(kRoot + "ChangeType"), "4:2");
    EXPECT_EQ(after.at(kRoot + "IntervalValue"), "4:11");
    EXPECT_EQ(after.at(kRoot + "Filter"), "4:4");
    for (const char* changed : {"ChangeType", "IntervalValue", "Filter"}) {
        after.erase(kRoot + changed);
    }
    auto unchanged = before;
    for (const char* changed : {"ChangeType", "IntervalValue", "Filter"}) {
        unchanged.erase(kRoot + changed);
    }
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(List(false), ListFileBytes(paths));
    std::vector<std::string> shuffled = SplitEditorLines(List(true));
    std::sort(shuffled.begin(), shuffled.end());
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shuffled, sorted);
}

TEST_F(SettingsDesktop, SecondStartRaisesTheFirstAndEnds) {
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Process clock({"xclock", "-geometry", "400x400+300+200"}, box.root + "/clock");
    std::string clockWindow;
    ASSERT_TRUE(eventually([&] {
        auto found = visibleWindows("^xclock$");
        if (!found.empty()) clockWindow = found.front();
        return !found.empty();
    }));
    auto above = [&](const std::string& top, const std::string& below) {
        const auto order = StackingOrder();
        auto at = [&](const std::string& id) {
            return std::find(order.begin(), order.end(), std::stoul(id)) - order.begin();
        };
        return at(top) > at(below);
    };
    ASSERT_TRUE(above(clockWindow, window));

    Process second({ui_path()}, box.root + "/second");
    EXPECT_EQ(second.wait(20s), 0) << second.errors();
    EXPECT_TRUE(eventually([&] { return above(window, clockWindow); }, 5s));
    EXPECT_TRUE(ui->running());
    EXPECT_EQ(visibleWindows(kCaption).size(), 1u);
    CloseUi(window);
}

// The startup notification messages on the root window, as a launcher hears them.
class StartupListener {
  public:
    StartupListener() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        begin_ = atom("_NET_STARTUP_INFO_BEGIN");
        more_ = atom("_NET_STARTUP_INFO");
        xcb_flush(c_);
    }
    ~StartupListener() { xcb_disconnect(c_); }
    StartupListener(const StartupListener&) = delete;
    StartupListener& operator=(const StartupListener&) = delete;

    // The next whole message, or nullopt when none comes within `timeout`.
    std::optional<std::string> next(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            std::optional<std::string> whole;
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (m->format == 8 && (m->type == begin_ || m->type == more_)) {
                    std::string& text = pieces_[m->window];
                    if (m->type == begin_) text.clear();
                    const char* data = reinterpret_cast<const char*>(m->data.data8);
                    const std::size_t end = std::find(data, data + 20, '\0') - data;
                    text.append(data, end);
                    if (end < 20) whole = std::exchange(text, {});
                }
            }
            std::free(event);
            if (whole) return whole;
        }
        return std::nullopt;
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_;
    xcb_atom_t begin_ = XCB_ATOM_NONE, more_ = XCB_ATOM_NONE;
    std::map<xcb_window_t, std::string> pieces_;
};

// A launcher's busy pointer waits for a window of its startup id; the second start
// shows none, so the first window ends that startup for it.
TEST_F(SettingsDesktop, SecondStartFromALauncherHasItsStartupNotificationEnded) {
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    StartupListener launcher;
    // Longer than one piece, with the characters a value must escape.
    const std::string id = "menu/kestrine-ui\"7\\launch_TIME12345";
    Process second({"env", "DESKTOP_STARTUP_ID=" + id, ui_path()}, box.root + "/second");
    EXPECT_EQ(second.wait(20s), 0) << second.errors();
    EXPECT_EQ(launcher.next(10s), "remove: ID=\"menu/kestrine-ui\\\"7\\\\launch_TIME12345\"");
    EXPECT_TRUE(ui->running());
    CloseUi(window);
}

// Two started at once: the one holding the lock may neither listen nor show its window
// yet when the other asks. Here the test is that first copy, late on purpose.
TEST_F(SettingsDesktop, SecondStartWaitsForAFirstCopyStillStarting) {
    platform::InstanceLock lock = platform::InstanceLock::Acquire(platform::kSettingsInstanceName);
    ASSERT_TRUE(lock.Held()) << lock.Error();
    Process second({ui_path()}, box.root + "/second");
    std::this_thread::sleep_for(400ms);
    platform::EndpointServer server = platform::EndpointServer::Listen(lock);
    int asked = 0;
    const auto serve = [&](const protocol::CommandRequest& request) -> std::int64_t {
        if (request.message != protocol::WM_RAISE_WINDOW) return 0;
        return ++asked > 1 ? 1 : 0;  // the first request finds no window shown yet
    };
    EXPECT_TRUE(eventually(
        [&] {
            server.ServePending(serve);
            return !second.running();
        },
        10s))
        << "the second start stays open: " << second.errors();
    EXPECT_EQ(second.wait(1s), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(visibleWindows("Kestrine").empty());
}

TEST_F(SettingsDesktop, WithTheEngineNextWallChangesAndClosingReloads) {
    box.makePictures({"800x600:gradient:red-blue:jpg", "640x480:gradient:green-yellow:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("IntervalValue", 60);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    const auto blank = rootPixels();

    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Keys(window, {"ctrl+bracketright"});
    EXPECT_TRUE(eventually([&] { return rootPixels() != blank; })) << engine.errors();
    EXPECT_TRUE(eventually([&] { return box.integer("Index") == 1; }));
    const auto first = rootPixels();

    // The "next wallpaper" hot key of the engine. A hot-key edit takes every key, Tab
    // and Alt+X too, so its edit is reached backwards from the change order (the sound
    // and task bar boxes, then the edit's "Win +" box) and the window is closed through
    // its menu: a click opens the first menu, whose last item closes.
    Keys(window, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                  "ctrl+alt+n"});
    xdotool({"mousemove", "--window", window, "15", "10", "sleep", "0.2", "click", "1"});
    xdotool({"sleep", "0.3", "key", "--delay", "40", "Up", "Return"});
    ASSERT_EQ(ui->wait(20s), 0) << ui->errors();
    EXPECT_EQ(box.string("NextWallShortCut"), std::to_string(0xC000 | 'N'));
    // Only a reloaded engine knows the key.
    EXPECT_TRUE(eventually(
        [&] {
            xdotool({"key", "ctrl+alt+n"});
            return box.integer("Index") == 0;
        },
        10s))
        << engine.errors();
    EXPECT_TRUE(eventually([&] { return rootPixels() != first; }));
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

TEST_F(SettingsDesktop, WithoutAnEngineNextWallStartsItWithNext) {
    box.makePictures({"800x600:gradient:red-blue:jpg", "640x480:gradient:green-yellow:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("IntervalValue", 60);
    const auto blank = rootPixels();
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    ASSERT_NE(box.send(protocol::WM_ENGINE_UPTIME).status, platform::SendStatus::Answered);
    Keys(window, {"ctrl+bracketright"});
    EXPECT_TRUE(box.waitForEngine(20s));
    EXPECT_TRUE(eventually([&] { return box.integer("Index") == 1; }));
    EXPECT_TRUE(eventually([&] { return rootPixels() != blank; }));
    CloseUi(window);
}

TEST_F(SettingsDesktop, TheEngineStartsOrRaisesTheSettingsProgram) {
    box.setInteger("ChangeOnStartup", 0);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    EXPECT_EQ(box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI).status,
              platform::SendStatus::Answered);
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    // Asked again, the one window stays the one window.
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(visibleWindows(kCaption).size(), 1u);
    Keys(window, {"alt+x"});
    EXPECT_TRUE(eventually([&] { return visibleWindows(kCaption).empty(); }));
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

TEST_F(SettingsDesktop, FileNameIsCheckedWithoutRegardToCase) {
    fs::copy_file(ui_path(), box.programFolder + "kestrine-settings");
    Process renamed({box.programFolder + "kestrine-settings"}, box.root + "/renamed");
    EXPECT_EQ(answerMessageBox(renamed, "^Wrong program file name$"), 0);
    EXPECT_NE(renamed.errors().find("\"kestrine-ui\", but it is named \"kestrine-settings\""),
              std::string::npos)
        << renamed.errors();
    EXPECT_FALSE(box.integer("ActivePage").has_value());  // no window, nothing saved

    fs::rename(ui_path(), box.programFolder + "KESTRINE-UI");
    ui = std::make_unique<Process>(std::vector<std::string>{box.programFolder + "KESTRINE-UI"},
                                   box.root + "/upper");
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    CloseUi(window);
}

// Nothing stored: the start speaks the language of the user's locale, and the first
// save stores it as the user has taken it.
TEST_F(SettingsDesktop, FirstStartSpeaksTheUsersLocaleAndTheSaveStoresIt) {
    RegistryStore(box.storeFile).DeleteValue(schema::kRootKey, "Language");
    setenv("LANG", "en_US.UTF-8", 1);
    fs::copy_file(ui_path(), box.programFolder + "kestrine-settings");
    Process renamed({box.programFolder + "kestrine-settings"}, box.root + "/renamed");
    const std::string caption = "^Wrong program file name$";
    ASSERT_TRUE(eventually([&] { return !visibleWindows(caption).empty(); }, 15s))
        << renamed.errors();
    EXPECT_EQ(answerMessageBox(renamed, caption), 0);
    EXPECT_FALSE(box.string("Language").has_value());

    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    CloseUi(window);
    EXPECT_EQ(box.string("Language"), "English.lng");
}

// Another program holds the store as the program starts (an open sqlite3 transaction):
// a rollback-journal store cannot even be read, a WAL store's keys cannot be created.
// The start waits once, shows its one error over the window, and the run writes nothing.
void StartWithTheStoreHeld(SettingsDesktop& t, const std::string& journal) {
    Sandbox& box = t.box;
    box.setInteger("Filter", 3);
    box.setInteger("ActivePage", 2);
    outputOf({"sqlite3", box.storeFile, "PRAGMA journal_mode=" + journal});
    const auto before = t.Dump();
    testing::StoreHolder holder(box.storeFile, "BEGIN EXCLUSIVE");
    ASSERT_EQ(holder.Error(), "");
    const auto start = std::chrono::steady_clock::now();
    t.ui = std::make_unique<Process>(std::vector<std::string>{t.ui_path()},
                                     box.root + "/ui-" + journal);
    // Held with its rollback journal, the store does not even give the language: the
    // default one speaks.
    const std::string caption = journal == "wal" ? "^Error$" : "^Ошибка$";
    std::string error;
    EXPECT_TRUE(eventually(
        [&] {
            const auto found = visibleWindows(caption);
            if (!found.empty()) error = found.front();
            return !error.empty();
        },
        15s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s) << "until the error dialog";
    EXPECT_TRUE(eventually([&] { return visibleWindows(kCaption).size() == 1; }, 3s));
    // The close says that nothing was saved.
    t.Keys(error, {"Return"});
    if (const auto windows = visibleWindows(kCaption); !windows.empty()) {
        t.Keys(windows.front(), {"alt+x"});
    }
    EXPECT_EQ(answerMessageBox(*t.ui, caption), 0) << t.ui->errors();
    ASSERT_TRUE(holder.Release());
    EXPECT_EQ(t.Dump(), before);
    EXPECT_EQ(outputOf({"sqlite3", box.storeFile, "PRAGMA journal_mode"}), journal + "\n");
    EXPECT_FALSE(fs::exists(ListFilePath(box.dataFolder, LogonName(), false)));
}

// Both journal modes on one X server, one after the other: the second start also shows
// that the first left nothing behind (a lock, a file beside the store, a key held down).
TEST_F(SettingsDesktop, AStoreHeldAtTheStartIsWaitedForOnceAndNeverWritten) {
    for (const std::string journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        StartWithTheStoreHeld(*this, journal);
    }
}

// Another program takes the store while the window is open: the save at the close waits
// its bound, then reports the failure in the error dialog, and nothing is written.
TEST_F(SettingsDesktop, ASaveIntoAStoreHeldByAnotherProgramIsReportedAsFailed) {
    box.setInteger("ActivePage", 2);
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Keys(window, {"alt+1"});
    const auto before = Dump();
    testing::StoreHolder holder(box.storeFile, "BEGIN EXCLUSIVE");
    ASSERT_EQ(holder.Error(), "");
    const auto start = std::chrono::steady_clock::now();
    Keys(window, {"alt+x"});
    std::string error;
    EXPECT_TRUE(eventually(
        [&] {
            const auto found = visibleWindows("^Error$");
            if (!found.empty()) error = found.front();
            return !error.empty();
        },
        15s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s) << "until the error dialog";
    ASSERT_FALSE(error.empty());
    Screenshot(error, "settings-save-into-held-store");
    Keys(error, {"Return"});
    EXPECT_EQ(ui->wait(20s), 0) << ui->errors();
    ASSERT_TRUE(holder.Release());
    EXPECT_EQ(Dump(), before);
}

TEST_F(SettingsDesktop, EmptyLanguageFolderGetsTheBuiltInFile) {
    for (const auto& entry : fs::directory_iterator(box.programFolder + "Languages"))
        fs::remove(entry.path());
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(fs::exists(box.programFolder + "Languages/Russian.lng"));
    CloseUi(window);
}

TEST_F(SettingsDesktop, EndOfSessionSavesLikeClosing) {
    box.setInteger("Filter", 3);
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Keys(window, {"Tab", "Tab", "Tab", "Down"});
    ui->signal(SIGTERM);
    EXPECT_EQ(ui->wait(20s), 0) << ui->errors();
    EXPECT_EQ(box.integer("Filter"), 4);
}

// Started by a launcher whose log has gone away: what it writes to standard error
// (here the start-up trace after the first paint) goes to a pipe without a reader.
TEST_F(SettingsDesktop, StandardErrorWithoutAReaderDoesNotEndIt) {
    box.setInteger("Filter", 3);
    Process shell(
        {"bash", "-c", "set -o pipefail; KESTRINE_STARTUP_TRACE=1 \"$0\" 2>&1 >/dev/null | true",
         ui_path()},
        box.root + "/sh");
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(500ms);  // the trace is written once the paint is done
    ASSERT_EQ(visibleWindows(kCaption).size(), 1u) << "the program ended";
    Keys(window, {"Tab", "Tab", "Tab", "Down", "alt+x"});
    EXPECT_EQ(shell.wait(20s), 0);
    EXPECT_EQ(box.integer("Filter"), 4);
}

TEST_F(SettingsDesktop, InstalledWithItsDesktopEntryAndLauncher) {
    const std::string prefix = box.root + "/prefix";
    ASSERT_EQ(runToEnd({"cmake", "--install", KESTRINE_BINARY_DIR, "--prefix", prefix}), 0);
    for (const char* entry : {"kestrine.desktop", "kestrine-ui.desktop"}) {
        const std::string path = prefix + "/share/applications/" + entry;
        ASSERT_TRUE(fs::exists(path)) << path;
        std::string complaints;
        EXPECT_EQ(runToEnd({"desktop-file-validate", path}, &complaints), 0) << complaints;
    }
    // By absolute path: the prefix's bin is rarely on PATH.
    EXPECT_NE(box.readFile(prefix + "/share/applications/kestrine-ui.desktop")
                  .find("\nExec=" + prefix + "/bin/kestrine-ui\n"),
              std::string::npos);
    // The launcher runs the program from its installed program folder.
    ui = std::make_unique<Process>(std::vector<std::string>{prefix + "/bin/kestrine-ui"},
                                   box.root + "/installed");
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    CloseUi(window);
}

// Under a window manager the stored place is the frame's outer corner: the window opens
// with its frame there however often it is opened and closed, and a dialog opens with
// its frame centred on the window's.
TEST_F(SettingsDesktop, UnderAWindowManagerTheFrameStaysWhereItWasClosed) {
    const std::string positions =
        std::string(schema::kRootKey) + "\\" + std::string(schema::kPositionsSubkey);
    RegistryStore(box.storeFile)
        .CreateKeyAndSet(positions, "TMain - Left", RegistryStore::Dword(150));
    RegistryStore(box.storeFile)
        .CreateKeyAndSet(positions, "TMain - Top", RegistryStore::Dword(100));
    box.setInteger("BackColor", 0x00FF00);  // green, as 0x00BBGGRR
    Process manager({"openbox", "--sm-disable"}, box.root + "/openbox");
    ASSERT_TRUE(eventually(
        [] {
            return outputOf({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                   std::string::npos;
        },
        10s))
        << manager.errors();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string window = StartUi("round" + std::to_string(round));
        ASSERT_FALSE(window.empty());
        std::optional<FrameRect> frame;
        ASSERT_TRUE(eventually([&] { return (frame = FrameOf(window)).has_value(); }, 10s));
        ASSERT_TRUE(frame->framed) << "no frame: the manager did not take the window";
        EXPECT_EQ(frame->left, 150);
        EXPECT_EQ(frame->top, 100);
        if (round == 1) {
            // The background colour's box on page 0, found by its colour once the window
            // has painted it (mapped is not yet painted on a busy machine).
            long sumX = 0, sumY = 0, count = 0;
            ASSERT_TRUE(eventually([&] {
                const std::vector<std::uint32_t> pixels = rootPixels();
                sumX = sumY = count = 0;
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    if (pixels[i] != 0x00FF00) continue;
                    sumX += static_cast<long>(i % 1024);
                    sumY += static_cast<long>(i / 1024);
                    ++count;
                }
                return count > 100;
            })) << "the colour box is not on the screen";
            xdotool({"mousemove", std::to_string(sumX / count), std::to_string(sumY / count),
                     "click", "1"});
            std::string dialog;
            ASSERT_TRUE(eventually([&] {
                const auto found = visibleWindows("^Choose a colour$");
                if (!found.empty()) dialog = found.front();
                return !dialog.empty() && FrameOf(dialog).has_value();
            })) << ui->errors();
            const FrameRect inner = *FrameOf(dialog);
            EXPECT_NEAR(inner.centreX(), frame->centreX(), 1);
            EXPECT_NEAR(inner.centreY(), frame->centreY(), 1);
            Keys(dialog, {"Escape"});
            ASSERT_TRUE(eventually([] { return visibleWindows("^Choose a colour$").empty(); }));
        }
        CloseUi(window);
        const auto values = Dump();
        EXPECT_EQ(values.at(positions + "|TMain - Left"), "4:150");
        EXPECT_EQ(values.at(positions + "|TMain - Top"), "4:100");
    }
}

}  // namespace
}  // namespace kestrine::e2e
