#include "engine/app/engine_window.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>

#include "common/atomic_file.h"
#include "common/list_files.h"
#include "common/portal_trigger.h"
#include "common/settings_schema.h"
#include "common/shortcut.h"
#include "engine/app/kwin_foreground.h"
#include "engine/core/engine_hot_keys.h"
#include "engine/core/image_library.h"
#include "engine/core/leftovers.h"
#include "engine/core/system_clock.h"
#include "platform/broken_pipe.h"
#include "platform/monitors.h"
#include "platform/paths.h"
#include "platform/priority.h"
#include "platform/window_system.h"

namespace kestrine::engine {
namespace {

int signalPipe[2] = {-1, -1};

// Signals whose default ends the process: each ends the engine as the end of
// the session does. (Faults of the program itself are not among them, nor
// SIGPIPE: a write to a pipe without a reader, a launcher's log that went
// away, fails and the engine goes on.)
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGIO,   SIGPWR,  SIGSTKFLT};

// The window whose run time is still to be counted when the process ends by
// exit() from elsewhere, as the X connection's end does.
EngineWindow* runningWindow = nullptr;

void countRunTimeAtExit() {
    if (runningWindow) runningWindow->endWithoutClose();
}

void onSignal(int signo) {
    unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &b, 1);
}

bool haveX11Display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Without an address the bus library would start one through the X server.
bool haveSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

std::unique_ptr<platform::ForegroundApplication> foregroundSource() {
    if (platform::chooseForegroundSource(platform::SessionFacts::fromProcess()) ==
            platform::ForegroundSource::KWin &&
        haveSessionBus()) {
        try {
            return makeKWinForeground(QDBusConnection::sessionBus(),
                                      platform::RuntimeFolder() + "ActiveWindow.js");
        } catch (const std::exception&) {
            // No runtime folder for the script.
        }
    }
    return platform::makeForegroundApplication();
}

std::string desktopHotKeysFile() {
    try {
        return platform::RuntimeFolder() + std::string(kDesktopHotKeysFile);
    } catch (const std::exception&) {
        return {};
    }
}

// A new layout arrives as a burst of events; the picture is redone once the
// burst is over, well within a second of its start.
constexpr int kMonitorSettleMs = 150;

}  // namespace

EngineWindow::EngineWindow(StoreSettings& store, LanguageTexts& texts,
                           const platform::InstanceLock& lock, std::string programFolder)
    : store_(store),
      texts_(texts),
      programFolder_(std::move(programFolder)),
      clock_(std::make_unique<SystemClock>()),
      startTick_(clock_->nowMs()),
      endpoint_(platform::EndpointServer::Listen(lock)),
      wayland_(platform::WaylandSessionLive()) {
    // Its caption, by which other programs name its endpoint.
    setObjectName(QStringLiteral("Kestrine"));
    foreground_ = foregroundSource();
    runner_ = platform::makeProcessRunner();
    wallpaper_ =
        platform::makeWallpaperSetter(platform::DesktopEnvironment::fromProcess(), *runner_);

    const std::string dataFolder = platform::DataFolder();
    list_ = std::make_unique<FileWallpaperList>(
        store_, texts_, dataFolder, LogonName(),
        [this](const std::string& title, const std::string& text, IconKind kind) {
            engine_->notifyUser(title, text, kind);
        });

    BalloonSink* balloons = &balloons_;
    EngineHooks hooks;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        presence_ = std::make_unique<DesktopPresence>(
            DesktopParts{store_, texts_, *list_, programFolder_, balloons_,
                         [this] { return balloons_.pending().has_value(); },
                         // Under Wayland X grabs see only XWayland's windows.
                         !wayland_ && haveX11Display() ? platform::CreateX11HotKeys() : nullptr,
                         platform::CreateSdlMixerAudio()},
            EngineAccess{[this](ChangeDirection d) { engine_->changeWallpaper(d); },
                         [this] { showSettingsProgram(); }, [this] { postClose(); },
                         [this] { engine_->scheduler().cancelPause(); },
                         [this] { return engine_->scheduler().pauseRunning(); },
                         [this] { return engine_->statisticsText(); },
                         [this](const std::string& title, const std::string& text, IconKind kind) {
                             engine_->notifyUser(title, text, kind);
                         },
                         [this](uint32_t id) {
                             engine_->handleRequest({protocol::WM_ENGINE_COMMAND, id, 0});
                         }});
        balloons = &presence_->balloons();
        // A server that did not answer in time leaves the balloon to the tray.
        balloons_.onDeclined([this](const DesktopBalloons::Pending& b) {
            presence_->tray().showBalloon(QString::fromStdString(b.title),
                                          QString::fromStdString(b.text), b.kind);
        });
        if (wayland_) {
            portalHotKeys_ = std::make_unique<PortalHotKeys>(
                haveSessionBus() ? QDBusConnection::sessionBus() : QDBusConnection(QString()),
                PortalHooks{[this](uint32_t id) {
                                engine_->handleRequest({protocol::WM_ENGINE_COMMAND, id, 0});
                            },
                            [this](const std::vector<DesktopShortcut>& bound) {
                                tellDesktopHotKeys(&bound);
                            },
                            [this] { tellDesktopHotKeys(nullptr); }});
        }
        hooks.registerHotKeys = [this] {
            presence_->registerHotKeys();
            bindPortalHotKeys();
        };
        hooks.configureHotKeys = [this] { return portalHotKeys_ && portalHotKeys_->configure(); };
        hooks.countdown = [this](const std::string& text) { presence_->setCountdown(text); };
        hooks.refreshInfoWindow = [this] { presence_->refreshInfoWindow(); };
        hooks.playSound = [this](const std::string& path) { presence_->playSound(path); };
    }
    EngineServices services{store_,      texts_,    *list_,       *clock_,    intervalTimer_,
                            pauseTimer_, *balloons, *foreground_, *wallpaper_};
    hooks.postClose = [this] { postClose(); };
    hooks.showSettingsProgram = [this] { showSettingsProgram(); };
    hooks.applyPriority = [](int32_t level) { platform::SetProcessPriorityLevel(level); };
    hooks.reloadTexts = [this] {
        texts_.replace(LoadChosenLanguage(store_, programFolder_ + "Languages/", UserLocales()));
    };
    // Under Wayland the compositor tells; XWayland's outputs are not the real ones.
    if (wayland_ || haveX11Display()) {
        hooks.monitorLayout = [] { return platform::QuerySessionMonitorLayout(); };
    }
    engine_ = std::make_unique<Engine>(
        services,
        EnginePaths{programFolder_ + kImageLibraryFile, dataFolder + "Kestrine.bmp",
                    dataFolder + "Kestrine.log"},
        hooks);
    engine_->setStartTick(startTick_);

    // What a busy store refused is tried again every second until it is written.
    keptValuesTimer_.setInterval(1000);
    QObject::connect(&keptValuesTimer_, &QTimer::timeout, this, [this] {
        if (store_.writeKeptValues(std::chrono::milliseconds(0))) keptValuesTimer_.stop();
    });
    store_.onValuesKept([this] {
        if (!keptValuesTimer_.isActive()) keptValuesTimer_.start();
    });

    QObject::connect(&intervalTimer_.qtimer(), &QTimer::timeout, this,
                     [this] { engine_->scheduler().onIntervalTick(); });
    QObject::connect(&pauseTimer_.qtimer(), &QTimer::timeout, this,
                     [this] { engine_->scheduler().onPauseTick(); });

    // Requests are served on this thread, each answered when its handling ends.
    endpointNotifier_ =
        std::make_unique<QSocketNotifier>(endpoint_.ListeningFd(), QSocketNotifier::Read);
    QObject::connect(endpointNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        endpoint_.ServePending([this](const protocol::CommandRequest& request) {
            return engine_->handleRequest(request);
        });
    });

    if (wayland_ || haveX11Display()) monitorWatcher_ = platform::WatchSessionMonitors();
    if (monitorWatcher_) {
        monitorSettle_.setSingleShot(true);
        monitorSettle_.setInterval(kMonitorSettleMs);
        QObject::connect(&monitorSettle_, &QTimer::timeout, this,
                         [this] { engine_->monitorsChanged(); });
        monitorNotifier_ =
            std::make_unique<QSocketNotifier>(monitorWatcher_->fd(), QSocketNotifier::Read);
        QObject::connect(monitorNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            if (monitorWatcher_->takeChanges() && !monitorSettle_.isActive())
                monitorSettle_.start();
        });
    }

    // The end of the desktop session reaches a program as SIGTERM or SIGHUP
    // (and, with a session manager, as its save request); Ctrl+C is a close.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int s : kEndingSignals) sigaction(s, &sa, nullptr);
        platform::SurviveBrokenPipes();
    }
    // Qt ends the process with exit() when the X server goes away; the run time
    // still counts, once.
    runningWindow = this;
    static const bool registered = std::atexit(countRunTimeAtExit) == 0;
    (void)registered;
    if (signalPipe[0] >= 0) {
        signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            unsigned char b = 0;
            while (read(signalPipe[0], &b, 1) == 1) {
                if (b == SIGINT) {
                    onClose();
                } else {
                    onEndSession();
                    closing_ = true;
                    QCoreApplication::quit();
                }
            }
        });
    }
#ifndef QT_NO_SESSIONMANAGER
    if (auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(guiApp, &QGuiApplication::commitDataRequest, this,
                         [this](QSessionManager&) { onEndSession(); });
#endif
}

EngineWindow::~EngineWindow() {
    if (runningWindow == this) runningWindow = nullptr;
    if (portalHotKeys_) tellDesktopHotKeys(nullptr);
}

void EngineWindow::bindPortalHotKeys() {
    if (!portalHotKeys_) return;
    std::vector<PortalAction> actions;
    for (const HotKeyRow& row : EngineHotKeyRows()) {
        const bool next = row.id == protocol::CMD_NEXT_WALL;
        const bool previous = row.id == protocol::CMD_PREV_WALL;
        const std::string_view id = next       ? kShortcutNext
                                    : previous ? kShortcutPrevious
                                               : kShortcutShowSettings;
        QString description = QString::fromStdString(texts_.text(next       ? "Main.NextWall"
                                                                 : previous ? "Main.PrevWall"
                                                                            : "Main.Settings"));
        while (description.endsWith(QLatin1Char('.'))) description.chop(1);
        actions.push_back(
            {QString::fromLatin1(id.data(), qsizetype(id.size())), description,
             QString::fromStdString(PortalTrigger(ParseHotKeyText(store_.read(row.setting)))),
             row.id});
    }
    portalHotKeys_->bind(std::move(actions));
}

void EngineWindow::tellDesktopHotKeys(const std::vector<DesktopShortcut>* bound) {
    const std::string file = desktopHotKeysFile();
    if (file.empty()) return;
    if (!bound) {
        std::remove(file.c_str());
        return;
    }
    try {
        WriteFileAtomically(file, DesktopShortcutsText(*bound));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrine: %s\n", e.what());
    }
}

void EngineWindow::endWithoutClose() {
    if (closing_) return;
    closing_ = true;
    engine_->close();
    writeKeptValuesAtExit();
}

void EngineWindow::start(StartupRequest request) {
    StoreOperation operation(store_);
    removeStaleTemporaries(platform::DataFolder() + "Kestrine.bmp");
    platform::SetProcessPriorityLevel(store_.read(kCorePriorityChoice));
    engine_->countStart();
    if (presence_) presence_->showTrayIcon();
    // Damage found since start-up (the first read takes in the whole key) is told
    // now that there is an icon to tell it from.
    store_.onDamage([this](const std::string&) {
        const std::string file = store_.engineSettings().store().file().string();
        engine_->notifyUser(texts_.text("StoreDamaged.Title"),
                            texts_.format("StoreDamaged.Text", {"\"" + file + "\""}),
                            IconKind::Error);
    });
    engine_->reloadSettings(false);
    // The layout the desktop has now, which later changes are measured against.
    engine_->monitorsChanged();
    engine_->scheduler().begin();
    if (request == StartupRequest::Next) engine_->changeWallpaper(ChangeDirection::Next);
    if (request == StartupRequest::Previous) engine_->changeWallpaper(ChangeDirection::Previous);
}

void EngineWindow::postClose() {
    QMetaObject::invokeMethod(
        this, [this] { onClose(); }, Qt::QueuedConnection);
}

void EngineWindow::onClose() {
    if (closing_) return;
    closing_ = true;
    engine_->close();
    writeKeptValuesAtExit();
    QCoreApplication::quit();
}

void EngineWindow::onEndSession() {
    if (closing_) return;
    engine_->endSession();
    writeKeptValuesAtExit();
}

void EngineWindow::writeKeptValuesAtExit() {
    if (store_.writeKeptValues(kStoreWaitAtExit)) return;
    std::fprintf(stderr,
                 "kestrine: the settings store stayed held by another program; the values "
                 "waiting for it were not written\n");
}

void EngineWindow::showSettingsProgram() {
    platform::SendResult raised =
        platform::SendCommand(platform::kSettingsInstanceName, {protocol::WM_RAISE_WINDOW, 0, 0},
                              std::chrono::milliseconds(2000));
    if (raised.status != platform::SendStatus::NotRunning) return;
    // Started without a shell or arguments; a failure to start is not reported.
    QProcess::startDetached(QString::fromStdString(programFolder_ + "kestrine-ui"), {});
}

}  // namespace kestrine::engine
