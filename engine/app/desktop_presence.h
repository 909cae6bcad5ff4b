// Everything of the engine a user sees or touches on the desktop: the tray
// icon with its menus and balloons, the information window, the About box,
// the global hot keys and the sound after a change. EngineWindow owns one and
// hands its hooks to the engine.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/info_window.h"
#include "engine/app/qt_timer.h"
#include "engine/app/tray_icon.h"
#include "engine/core/ports.h"
#include "engine/core/sound_player.h"
#include "platform/audio.h"
#include "platform/hotkeys.h"

namespace kestrine::engine {

// What the desktop asks of the engine.
struct EngineAccess {
    std::function<void(ChangeDirection)> change;
    std::function<void()> showSettingsProgram;
    std::function<void()> postClose;
    std::function<void()> cancelPause;
    std::function<bool()> pauseRunning;
    std::function<std::string()> statisticsText;
    // NotifyUser: "ShowBaloons" and the title rule applied.
    std::function<void(const std::string&, const std::string&, IconKind)> notifyUser;
    // A hot key, acting as the command with its id.
    std::function<void(uint32_t id)> command;
};

struct DesktopParts {
    SettingsStore& settings;
    const Texts& texts;
    WallpaperList& list;
    std::string programFolder;
    // Tried first: desktop notifications. `declined` tells whether the last
    // balloon found no notification server, so the tray shows it instead.
    BalloonSink& notifications;
    std::function<bool()> declined;
    // Null when there is no display to grab keys on, or no sound library seam.
    std::unique_ptr<platform::HotKeys> hotKeys;
    std::unique_ptr<platform::AudioLibrary> audio;
};

class DesktopPresence final : public QObject, private BalloonSink {
  public:
    DesktopPresence(DesktopParts parts, EngineAccess engine);
    ~DesktopPresence() override;

    // Where the engine's balloons go.
    BalloonSink& balloons() { return *this; }

    void showTrayIcon();
    void registerHotKeys();
    void setCountdown(const std::string& text);
    void refreshInfoWindow();
    void playSound(const std::string& path);

    TrayIcon& tray() { return *tray_; }
    InfoWindowHost& info() { return *info_; }
    SoundPlayer& sound() { return *sound_; }
    void run(TrayCommand command);

  private:
    void showBalloon(const std::string& title, const std::string& text, IconKind kind) override;

    DesktopParts parts_;
    EngineAccess engine_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<InfoWindowHost> info_;
    QtTimer soundPollTimer_{kSoundPollMs};
    std::unique_ptr<SoundPlayer> sound_;
    std::unique_ptr<QSocketNotifier> hotKeyNotifier_;
};

}  // namespace kestrine::engine
