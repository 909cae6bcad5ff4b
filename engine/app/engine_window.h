// EngineWindow: the object that owns what needs the event loop — the timers,
// the command endpoint, the signal and session hooks — and the engine behind
// them. Nothing of it is ever shown.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "engine/app/desktop_balloons.h"
#include "engine/app/desktop_presence.h"
#include "engine/app/portal_hot_keys.h"
#include "engine/app/qt_timer.h"
#include "engine/core/engine.h"
#include "engine/core/language_texts.h"
#include "engine/core/startup.h"
#include "engine/core/store_adapters.h"
#include "platform/command_endpoint.h"
#include "platform/foreground_app.h"
#include "platform/monitors.h"
#include "platform/single_instance.h"
#include "platform/wallpaper_setter.h"

namespace kestrine::engine {

// How long a handler of the event loop may wait for a store another program holds.
inline constexpr std::chrono::milliseconds kStoreWaitInEventLoop{250};
// How long the end of the engine waits to write what the store refused before.
inline constexpr std::chrono::milliseconds kStoreWaitAtExit{3000};

class EngineWindow final : public QObject {
  public:
    // `texts` are read again from the language file at every reload request.
    EngineWindow(StoreSettings& store, LanguageTexts& texts, const platform::InstanceLock& lock,
                 std::string programFolder);
    ~EngineWindow() override;

    // The rest of start-up, from the start tick to the command line.
    void start(StartupRequest request);
    // The process ends without the event loop's close (exit() from a library):
    // the run time is counted as a close counts it, unless that happened.
    void endWithoutClose();

  private:
    void postClose();
    void onClose();
    void onEndSession();
    void showSettingsProgram();
    void writeKeptValuesAtExit();
    void bindPortalHotKeys();
    // What the desktop bound, for the settings program; null removes the word.
    void tellDesktopHotKeys(const std::vector<DesktopShortcut>* bound);

    StoreSettings& store_;
    LanguageTexts& texts_;
    std::string programFolder_;
    std::unique_ptr<Clock> clock_;
    int64_t startTick_;
    platform::EndpointServer endpoint_;
    bool wayland_ = false;  // WAYLAND_DISPLAY named a live socket at the start
    QtTimer intervalTimer_{500};
    QtTimer pauseTimer_{1000};
    QTimer keptValuesTimer_;
    DesktopBalloons balloons_;
    std::unique_ptr<platform::ForegroundApplication> foreground_;
    std::unique_ptr<platform::ProgramRunner> runner_;
    std::unique_ptr<platform::WallpaperSetter> wallpaper_;
    std::unique_ptr<FileWallpaperList> list_;
    std::unique_ptr<DesktopPresence> presence_;
    // Under Wayland, where no program may grab keys.
    std::unique_ptr<PortalHotKeys> portalHotKeys_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<QSocketNotifier> endpointNotifier_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    std::unique_ptr<platform::MonitorWatcher> monitorWatcher_;
    std::unique_ptr<QSocketNotifier> monitorNotifier_;
    QTimer monitorSettle_;
    bool closing_ = false;
};

}  // namespace kestrine::engine
