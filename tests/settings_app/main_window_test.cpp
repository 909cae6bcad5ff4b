// The settings window on the offscreen platform: its frame, the action table as Qt
// actions, the menus per page, translation from both language files, the engine control.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/list_files.h"
#include "common/text1251.h"
#include "settings/app/page_applications.h"
#include "settings/app/page_other.h"
#include "settings/app/page_shortcuts.h"
#include "settings/app/page_wall_settings.h"
#include "settings/app/page_wallpapers.h"
#include "tests/settings_app/rig.h"
#include "tests/support/listening_socket.h"
#include "tests/support/private_bus.h"

namespace kestrine::settings::test {
namespace {

std::vector<std::string> VisibleMenus(TMain& w) {
    std::vector<std::string> names;
    for (QAction* a : w.menuBar()->actions()) {
        if (a->isVisible() && a->menu()) names.push_back(a->menu()->objectName().toStdString());
    }
    return names;
}

TEST(MainWindow, FrameActionsAndShortCuts) {
    UseLanguage("English.lng");
    WindowRig rig;
    TMain& w = rig.Open();
    EXPECT_EQ(w.objectName(), QStringLiteral("TMain"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrine UI v2.0"));
    EXPECT_EQ(w.size(), QSize(600, 495));
    EXPECT_EQ(rig.priorities, std::vector<int>{2});
    for (int i = 0; i < kActionCount; ++i) {
        QAction* a = w.Action(static_cast<ActionId>(i));
        EXPECT_EQ(a->objectName().toStdString(), Action(i).name);
    }
    EXPECT_EQ(w.Action(ActNextWall)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    EXPECT_EQ(w.Action(ActWallsUp)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
    EXPECT_EQ(w.Action(ActAppsAdd)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_O));
    EXPECT_EQ(w.Action(ActAbout)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    EXPECT_TRUE(w.Action(ActPreview)->shortcut().isEmpty());
    EXPECT_EQ(w.Action(ActNextWall)->text(), QStringLiteral("Next wallpaper"));
    EXPECT_EQ(w.Action(ActNextWall)->statusTip(),
              QStringLiteral("Change to the next wallpaper of the list"));
    EXPECT_EQ(w.CategoryText(ActPreviewTile), "03 - Preview");
}

TEST(MainWindow, PagesSwitchOnlyThroughTheirActions) {
    UseLanguage("English.lng");
    WindowRig rig;
    TMain& w = rig.Open();
    EXPECT_EQ(w.CurrentPage(), 0);
    EXPECT_TRUE(w.Action(ActSettingsWall)->isChecked());
    const std::vector<std::string> always{"MenuFile", "MenuView", "MenuHelp"};
    EXPECT_EQ(VisibleMenus(w), always);
    struct Case {
        int page;
        std::vector<std::string> menus;
    };
    const Case cases[] = {
        {1, {"MenuFile", "MenuView", "MenuWalls", "MenuHelp"}},
        {2, {"MenuFile", "MenuView", "MenuApps", "MenuHelp"}},
        {3, always},
        {4, always},
        {5, always},
        {0, always},
    };
    for (const Case& c : cases) {
        w.Action(static_cast<ActionId>(c.page))->trigger();
        EXPECT_EQ(w.CurrentPage(), c.page);
        EXPECT_TRUE(w.Action(static_cast<ActionId>(c.page))->isChecked());
        EXPECT_EQ(VisibleMenus(w), c.menus) << c.page;
        EXPECT_EQ(w.Action(ActPreview)->isVisible(), c.page == 1);
        EXPECT_EQ(w.Action(ActWallsAddFiles)->isEnabled(), c.page == 1);
        EXPECT_EQ(w.Action(ActAppsAdd)->isEnabled(), c.page == 2);
        EXPECT_EQ(w.Action(ActPreviewTile)->isEnabled(), c.page == 1);
        EXPECT_FALSE(w.Action(ActNextWall)->isEnabled());  // the list is empty
        EXPECT_TRUE(w.Action(ActAbout)->isEnabled());
    }
}

TEST(MainWindow, StoredPageOutsideTheSixShowsNone) {
    UseLanguage("English.lng");
    WindowRig rig;
    rig.access.WriteSettingInteger("", "ActivePage", 9);
    TMain& w = rig.Open();
    EXPECT_EQ(w.CurrentPage(), -1);
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_FALSE(w.Action(static_cast<ActionId>(page))->isChecked());
    }
    w.Action(ActSettingsOther)->trigger();
    EXPECT_EQ(w.CurrentPage(), 4);
}

TEST(MainWindow, TranslatedFromEitherFileAndDesignTextsWithout) {
    struct Case {
        const char* file;
        const char* group;
        const char* random;
        const char* category;
        const char* monitors;
    };
    const Case cases[] = {
        {"English.lng", "Main settings", "In random order", "01 - Window",
         "Each monitor its own picture, fitted to it"},
        {"Russian.lng", "Основные настройки", "Случайным образом", "01 - Окно",
         "Каждому монитору своя картинка по его размеру"},
        // No file: the design-time captions stay, looked-up texts are empty.
        {"", "Основные настройки", "", "", ""},
    };
    for (const Case& c : cases) {
        UseLanguage(c.file);
        WindowRig rig;
        TMain& w = rig.Open();
        auto* group = w.findChild<QGroupBox*>(QStringLiteral("GroupMainSettings"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QString::fromUtf8(c.group)) << c.file;
        EXPECT_EQ(w.pageWallSettings()->ChangeType->currentText(), QString::fromUtf8(c.random))
            << c.file;
        EXPECT_EQ(Cp1251ToUtf8(w.CategoryText(ActClose)), c.category) << c.file;
        EXPECT_EQ(w.pageOther()->MonitorMode->currentText(), QString::fromUtf8(c.monitors))
            << c.file;
    }
}

// The shape check box counts only when each monitor takes a picture of its own.
TEST(MainWindow, MatchOrientationOnlyWithPicturesOfTheirOwn) {
    UseLanguage("English.lng");
    WindowRig rig;
    rig.access.WriteSettingInteger("", "MonitorMode", 3);
    rig.access.WriteSettingBool("", "MatchOrientation", false);
    TMain& w = rig.Open();
    TPageOther& page = *w.pageOther();
    EXPECT_EQ(page.MonitorMode->currentText(),
              QStringLiteral("Each monitor the next picture of the list"));
    EXPECT_TRUE(page.MatchOrientation->isEnabled());
    EXPECT_FALSE(page.MatchOrientation->isChecked());
    EXPECT_TRUE(page.MatchOrientation->text().startsWith(QStringLiteral("Match the picture")));
    for (int mode : {0, 1, 2}) {
        page.MonitorMode->setCurrentIndex(mode);
        EXPECT_FALSE(page.MatchOrientation->isEnabled()) << mode;
    }
    page.MonitorMode->setCurrentIndex(3);
    EXPECT_TRUE(page.MatchOrientation->isEnabled());
    page.MatchOrientation->setChecked(true);
    w.close();  // saves
    const auto key = SettingAccess::SettingKeyPath("");
    EXPECT_EQ(*rig.access.store().QueryValue(key, "MonitorMode")->dword, 3);
    EXPECT_EQ(*rig.access.store().QueryValue(key, "MatchOrientation")->dword, 1);
}

// A listening socket where a compositor's would be, in a folder of its own,
// and DISPLAY out of the way: the window sees a Wayland session. DISPLAY
// comes back at the end, also when the test stops early.
class CompositorSocket {
  public:
    CompositorSocket() {
        char pattern[] = "/tmp/kestrine-wayland-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/wayland-7";
        fd_ = testing::ListenAt(path_, 4);
        if (const char* display = getenv("DISPLAY")) display_ = display;
        unsetenv("DISPLAY");
    }
    ~CompositorSocket() {
        if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
        if (fd_ >= 0) close(fd_);
        std::filesystem::remove_all(dir_);
    }
    CompositorSocket(const CompositorSocket&) = delete;
    CompositorSocket& operator=(const CompositorSocket&) = delete;

    bool listening() const { return fd_ >= 0; }
    const std::string& dir() const { return dir_; }
    const std::string& path() const { return path_; }

  private:
    std::string dir_, path_, display_;
    int fd_ = -1;
};

// X11 grabs the keys; under Wayland the rows show what the desktop bound when
// the engine says so, else the command to bind in the desktop's settings.
TEST(MainWindow, HotKeyRowsSayHowThisDesktopBindsKeys) {
    UseLanguage("English.lng");
    const CompositorSocket compositor;
    ASSERT_TRUE(compositor.listening());
    const std::string& dir = compositor.dir();
    const std::string& path = compositor.path();
    const std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::filesystem::create_directories(dir + "/kestrine");
    const std::string told = dir + "/kestrine/HotKeys";
    struct Case {
        const char* what;
        bool wayland;
        const char* engineSays;  // null: no word
        std::string next;        // the NextWall row's bound key or command; empty: neither
        std::string previous;
    };
    const Case cases[] = {
        {"X11", false, "next=Ctrl+Alt+N\n", "", ""},
        {"Wayland without the portal", true, nullptr, "kestrinectl next", "kestrinectl previous"},
        {"Wayland with the portal", true, "next=Ctrl+Alt+N\nprevious=\nshow-settings=Meta+S\n",
         "The desktop binds this to Ctrl+Alt+N", "The desktop has not bound this yet"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(told);
        if (c.engineSays) std::ofstream(told) << c.engineSays;
        if (c.wayland) {
            setenv("WAYLAND_DISPLAY", path.c_str(), 1);
        } else {
            unsetenv("WAYLAND_DISPLAY");
        }
        WindowRig rig;
        TMain& w = rig.Open();
        QWidget* page = w.pageWallSettings();
        auto* command = page->findChild<QLineEdit*>(QStringLiteral("BindCommandNextWall"));
        auto* bound = page->findChild<QLabel*>(QStringLiteral("DesktopKeyNextWall"));
        if (c.next.empty()) {
            EXPECT_FALSE(command || bound) << c.what;
            continue;
        }
        if (!c.engineSays) {
            ASSERT_TRUE(command) << c.what;
            EXPECT_TRUE(command->text().endsWith(QString::fromStdString(c.next))) << c.what;
            EXPECT_TRUE(page->findChild<QLineEdit*>(QStringLiteral("BindCommandPrevWall"))
                            ->text()
                            .endsWith(QString::fromStdString(c.previous)));
            auto* copy = page->findChild<QPushButton*>(QStringLiteral("CopyCommandNextWall"));
            ASSERT_TRUE(copy);
            copy->click();
            EXPECT_EQ(QApplication::clipboard()->text(), command->text());
            EXPECT_TRUE(w.pageWallSettings()->HotKeysDesktopBinds) << c.what;
            EXPECT_FALSE(bound);
        } else {
            ASSERT_TRUE(bound) << c.what;
            EXPECT_EQ(bound->text().toStdString(), c.next);
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("DesktopKeyPrevWall"))
                          ->text()
                          .toStdString(),
                      c.previous);
            EXPECT_FALSE(command);
            EXPECT_FALSE(w.pageWallSettings()->HotKeysDesktopBinds);
        }
    }
    unsetenv("WAYLAND_DISPLAY");
    if (runtime.empty()) {
        unsetenv("XDG_RUNTIME_DIR");
    } else {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
}

// The widgets of `page` that the fixed window gives less room than their text
// needs: a wrapped label shorter than its lines, any other label, check box or
// button narrower or lower than its text, an edit or combo squeezed in height.
std::vector<std::string> CutWidgets(QWidget* page) {
    std::vector<std::string> cut;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || w->objectName().startsWith(QStringLiteral("qt_"))) continue;
        const QSize size = w->size();
        bool tooSmall = false;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            tooSmall = label->wordWrap() ? size.height() < label->heightForWidth(size.width())
                                         : size.width() < label->sizeHint().width() ||
                                               size.height() < label->sizeHint().height();
        } else if (qobject_cast<QCheckBox*>(w) ||
                   (qobject_cast<QPushButton*>(w) && w->minimumWidth() == 0)) {
            tooSmall = size.width() < w->sizeHint().width() ||
                       size.height() < w->minimumSizeHint().height();
        } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)) {
            tooSmall = size.height() < w->minimumSizeHint().height();
        }
        if (tooSmall) {
            cut.push_back(w->objectName().toStdString() + " " + std::to_string(size.width()) + "x" +
                          std::to_string(size.height()));
        }
    }
    return cut;
}

// Every settings page in every shipped language has room for each text; page 0
// also with the commands a Wayland desktop binds itself in place of the keys.
TEST(MainWindow, SettingsPagesFitTheWindowInEveryLanguage) {
    const std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    for (const bool wayland : {false, true}) {
        std::optional<CompositorSocket> compositor;
        if (wayland) {
            compositor.emplace();
            ASSERT_TRUE(compositor->listening());
            setenv("XDG_RUNTIME_DIR", compositor->dir().c_str(), 1);
            setenv("WAYLAND_DISPLAY", compositor->path().c_str(), 1);
        }
        for (const auto& entry : std::filesystem::directory_iterator(KESTRINE_LANGUAGES_DIR)) {
            const std::string language = entry.path().filename().string();
            if (entry.path().extension() != ".lng") continue;
            UseLanguage(language);
            WindowRig rig;
            TMain& w = rig.Open();
            w.ShowPage(0);
            w.show();
            QApplication::processEvents();
            ASSERT_EQ(w.pageWallSettings()->HotKeysDesktopBinds != nullptr, wayland);
            for (const std::string& c : CutWidgets(w.pageWallSettings())) {
                ADD_FAILURE() << language << (wayland ? " (Wayland)" : " (X11)") << ": " << c;
            }
            if (wayland) continue;
            const std::pair<int, QWidget*> others[] = {{1, w.pageWallpapers()},
                                                       {2, w.pageApplications()},
                                                       {3, w.pageShortCuts()},
                                                       {4, w.pageOther()}};
            for (const auto& [index, page] : others) {
                w.ShowPage(index);
                QApplication::processEvents();
                for (const std::string& c : CutWidgets(page)) {
                    ADD_FAILURE() << language << " page " << index << ": " << c;
                }
            }
        }
        unsetenv("WAYLAND_DISPLAY");
    }
    if (runtime.empty()) {
        unsetenv("XDG_RUNTIME_DIR");
    } else {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    UseLanguage("English.lng");
}

// A desktop portal that answers only for its GlobalShortcuts version.
class VersionPortal final : public QDBusVirtualObject {
  public:
    std::atomic<uint> version{1};
    explicit VersionPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        if (m.member() == QStringLiteral("Get") &&
            m.arguments().value(0).toString() ==
                QStringLiteral("org.freedesktop.portal.GlobalShortcuts")) {
            bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(uint(version)))));
        } else {
            bus_.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         m.member()));
        }
        return true;
    }

  private:
    QDBusConnection bus_;
};

// Where the desktop binds the keys and its portal has a binding dialog (version
// 2), a button asks the engine to open it; the portal of version 1 has none.
TEST(MainWindow, TheDesktopsBindingDialogIsOfferedWhereThePortalHasOne) {
    UseLanguage("English.lng");
    const testing::PrivateSessionBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection service = bus.connect(QStringLiteral("portal"));
    VersionPortal portal(service);
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // The window asks while it is built, on this thread.
    QThread portalThread;
    portal.moveToThread(&portalThread);
    portalThread.start();

    const CompositorSocket compositor;
    ASSERT_TRUE(compositor.listening());
    const std::string& dir = compositor.dir();
    const std::string told = dir + "/kestrine/HotKeys";
    std::filesystem::create_directories(dir + "/kestrine");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = runtime ? runtime : "";
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keptAddress = address ? address : "";
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", compositor.path().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);

    const struct {
        const char* what;
        uint version;
        bool engineSays;  // the engine wrote what the desktop bound
        bool button;
    } cases[] = {
        {"version 2", 2, true, true},
        {"version 1", 1, true, false},
        {"no keys bound by the desktop", 2, false, false},
    };
    for (const auto& c : cases) {
        portal.version = c.version;
        std::filesystem::remove(told);
        if (c.engineSays) std::ofstream(told) << "next=Ctrl+Alt+N\n";
        WindowRig rig;
        TMain& w = rig.Open();
        QPushButton* button = w.pageWallSettings()->ConfigureDesktopKeys;
        EXPECT_EQ(button != nullptr, c.button) << c.what;
        if (!button) continue;
        EXPECT_EQ(button->text().toStdString(), "Desktop shortcut settings...");
        rig.engine->status = platform::SendStatus::Answered;
        button->click();
        EXPECT_EQ(rig.engine->sent.size(), 1u);
        EXPECT_EQ(rig.engine->sent.back(),
                  (protocol::CommandRequest{protocol::WM_ENGINE_COMMAND,
                                            protocol::CMD_CONFIGURE_HOT_KEYS, 0}));
        auto* status = w.findChild<QStatusBar*>(QStringLiteral("Status"));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->currentMessage().toStdString(), "");
        // No engine to ask is said, not passed over.
        rig.engine->status = platform::SendStatus::NotRunning;
        button->click();
        EXPECT_NE(status->currentMessage().toStdString().find("did not open"), std::string::npos)
            << status->currentMessage().toStdString();
    }

    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, kept] :
         {std::pair<const char*, const std::string&>{"XDG_RUNTIME_DIR", keptRuntime},
          {"DBUS_SESSION_BUS_ADDRESS", keptAddress}}) {
        if (kept.empty()) {
            unsetenv(name);
        } else {
            setenv(name, kept.c_str(), 1);
        }
    }
    portalThread.quit();
    portalThread.wait();
}

// Run inside a real desktop session by the end-to-end tests, after the engine
// told what that desktop's portal bound: the button shows exactly where the
// test found the portal's version to have the dialog.
TEST(MainWindow, TheSessionsOwnPortalDecidesTheBindingDialogButton) {
    const char* expected = getenv("KESTRINE_EXPECT_DIALOG_BUTTON");
    if (!expected) GTEST_SKIP() << "only inside a desktop session";
    UseLanguage("English.lng");
    WindowRig rig;
    TMain& w = rig.Open();
    EXPECT_TRUE(w.pageWallSettings()->findChild<QLabel*>(QStringLiteral("DesktopKeyNextWall")))
        << "the engine told no keys the desktop bound";
    EXPECT_EQ(w.pageWallSettings()->ConfigureDesktopKeys != nullptr, std::string(expected) == "1");
}

// Sessions that never read the autostart folder, or tell no work area: the
// options' hints say what to do and what happens.
TEST(MainWindow, SessionHintsOfTheAutoStartAndWorkAreaOptions) {
    UseLanguage("English.lng");
    const CompositorSocket compositor;
    ASSERT_TRUE(compositor.listening());
    const std::string& path = compositor.path();
    struct Case {
        std::vector<std::pair<const char*, std::string>> env;
        std::string autoStart;  // a part of the hint; empty: no hint
        bool wholeMonitor;
        bool foregroundNote = false;  // page 2 says the application in front is not told
    };
    const Case cases[] = {
        {{{"SWAYSOCK", "/run/sway.sock"}, {"WAYLAND_DISPLAY", path}},
         "add the line \"exec ",
         false},
        {{{"SWAYSOCK", "/run/sway.sock"}, {"WAYLAND_DISPLAY", path}},
         "kestrine\" to ~/.config/sway/config",
         false},
        {{{"HYPRLAND_INSTANCE_SIGNATURE", "abc"}, {"WAYLAND_DISPLAY", path}},
         "\"exec-once = ",
         true},
        {{{"WAYLAND_DISPLAY", path}}, "", true, true},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", path}}, "", true},  // KWin tells
        {{}, "", false},
    };
    for (const Case& c : cases) {
        for (const char* name : {"SWAYSOCK", "I3SOCK", "HYPRLAND_INSTANCE_SIGNATURE",
                                 "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"}) {
            unsetenv(name);
        }
        for (const auto& [name, value] : c.env) setenv(name, value.c_str(), 1);
        WindowRig rig;
        TMain& w = rig.Open();
        const std::string hint = w.pageOther()->AutoStartup->toolTip().toStdString();
        if (c.autoStart.empty()) {
            EXPECT_EQ(hint, "");
        } else {
            EXPECT_NE(hint.find(c.autoStart), std::string::npos) << hint;
        }
        EXPECT_EQ(w.pageWallSettings()->TaskBarSize->toolTip().toStdString().find(
                      "the pictures cover the whole monitor") != std::string::npos,
                  c.wholeMonitor)
            << hint;
        const QLabel* note = w.pageApplications()->ForegroundNotTold;
        EXPECT_EQ(note != nullptr, c.foregroundNote) << hint;
        if (note) {
            EXPECT_NE(note->text().toStdString().find("does not tell Kestrine which application"),
                      std::string::npos);
        }
    }
    for (const char* name :
         {"SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"}) {
        unsetenv(name);
    }
}

TEST(MainWindow, NextWallSavesThenSendsOrStartsTheEngine) {
    UseLanguage("English.lng");
    WindowRig rig;
    std::filesystem::create_directories(rig.folder / "lists");
    testing::WriteBytes(ListFilePath(rig.folder / "lists", "tester", false), "/p/a.jpg\r\n");
    TMain& w = rig.Open();
    ASSERT_TRUE(w.Action(ActNextWall)->isEnabled());
    w.pageOther()->CorePriority->setCurrentIndex(3);
    w.Action(ActNextWall)->trigger();
    EXPECT_EQ(
        *rig.access.store().QueryValue(SettingAccess::SettingKeyPath(""), "CorePriority")->dword,
        3);
    ASSERT_EQ(rig.engine->sent.size(), 1u);
    EXPECT_EQ(rig.engine->sent[0], (protocol::CommandRequest{32769, 23433, 0}));
    ASSERT_EQ(rig.engine->started.size(), 1u);
    EXPECT_EQ(rig.engine->started[0][1], "-next");
    rig.engine->status = platform::SendStatus::Answered;
    w.Action(ActPrevWall)->trigger();
    EXPECT_EQ(rig.engine->sent.back(), (protocol::CommandRequest{32769, 23432, 0}));
    EXPECT_EQ(rig.engine->started.size(), 1u);
    // Closing saves and asks the engine to reload.
    w.close();
    EXPECT_EQ(rig.engine->sent.back(), (protocol::CommandRequest{32771, 0, 0}));
}

TEST(MainWindow, StatusBarHintsAndTheOneClear) {
    UseLanguage("English.lng");
    WindowRig rig;
    TMain& w = rig.Open();
    w.Action(ActHelp)->showStatusText(&w);
    EXPECT_EQ(w.StatusText(), QStringLiteral("Open the help page"));
    auto* timer = w.findChild<QTimer*>(QStringLiteral("TimerStatus"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 7500);
    EXPECT_TRUE(timer->isSingleShot());
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(w.StatusText(), QString());
}

}  // namespace
}  // namespace kestrine::settings::test
