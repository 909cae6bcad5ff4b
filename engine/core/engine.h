// The engine's logic behind its window: the change pipeline, the scheduler,
// the requests of other programs, the statistics and the balloons. All of it
// runs on the program's one thread; a change runs to its end inside the
// handler that asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/command_protocol.h"
#include "engine/core/image_library.h"
#include "engine/core/picture_sizes.h"
#include "engine/core/ports.h"
#include "engine/core/scheduler.h"
#include "platform/foreground_app.h"
#include "platform/monitors.h"
#include "platform/wallpaper_setter.h"

namespace kestrine::engine {

struct EnginePaths {
    std::string library;  // the image library in the program folder
    std::string bitmap;   // the wallpaper bitmap, rewritten at every change
    std::string log;      // the change-abort log
};

struct EngineServices {
    SettingsStore& settings;
    const Texts& texts;
    WallpaperList& list;
    const Clock& clock;
    Timer& intervalTimer;
    Timer& pauseTimer;
    BalloonSink& balloons;
    platform::ForegroundApplication& foreground;
    platform::WallpaperSetter& wallpaper;
};

// What the program does on the engine's behalf; any of them may be empty.
struct EngineHooks {
    std::function<void()> postClose;  // ends the loop once the current handler returns
    std::function<void()> showSettingsProgram;
    std::function<void(int32_t)> applyPriority;
    std::function<void()> registerHotKeys;
    // Opens the desktop's dialog for the hot keys it binds; false where there is none.
    std::function<bool()> configureHotKeys;
    // Reads the language file the store names now (the settings program may have chosen another).
    std::function<void()> reloadTexts;
    std::function<void(const std::string&)> countdown;
    std::function<void()> refreshInfoWindow;
    std::function<void(const std::string&)> playSound;
    // The desktop's monitors now; without it the desktop is one screen.
    std::function<std::optional<platform::MonitorLayout>()> monitorLayout;
};

class Engine {
  public:
    Engine(EngineServices services, EnginePaths paths, EngineHooks hooks);

    void takeStartTick() { setStartTick(services_.clock.nowMs()); }
    void setStartTick(int64_t tick) { startTick_ = workCountedTo_ = tick; }
    int64_t startTick() const { return startTick_; }
    int64_t lastChangeTick() const { return lastChangeTick_; }

    void countStart();
    void reloadSettings(bool restart);
    Scheduler& scheduler() { return scheduler_; }

    // Only a change the desktop took, or one the guard held back, is counted.
    protocol::ChangeAnswer changeWallpaper(ChangeDirection direction);
    protocol::ChangeAnswer applyWallpaper(const std::string& path);
    void notifyUser(const std::string& title, const std::string& text, IconKind kind);
    // Monitors may have been added, removed or moved: a layout other than the
    // one last painted for gets the current picture again, made for it. The
    // first call only learns the layout.
    void monitorsChanged();

    // One request of another program (or a hot key, as a command); the
    // answer is its result.
    int64_t handleRequest(const protocol::CommandRequest& request);

    // Both add the run time not yet counted to "WorkTime": at close, and at
    // the end of the desktop session (which may be cancelled and followed by
    // a close, so time is counted from the last accounting).
    void close();
    void endSession();

    std::string statisticsText();
    std::string remainingTimeText(int64_t now);

  private:
    struct Painted {
        ConvertOutcome converted = ConvertOutcome::Failed;
        bool shown = false;
        std::string detail;
        std::string image;  // the picture that failed
        // Each monitor's picture: "NAME<TAB>PATH" and CR LF each.
        std::string monitorsText;
        std::vector<std::pair<std::string, std::string>> monitors;  // name, picture
    };
    // Whether a change on `layout` gives every monitor a picture of its own.
    bool ownPictures(const std::optional<platform::MonitorLayout>& layout);
    // Shows `paths` (one, or one a monitor in picture order) and says so.
    protocol::ChangeAnswer applyPictures(const std::vector<std::string>& paths,
                                         const std::optional<platform::MonitorLayout>& layout);
    // Converts `paths` for the monitors of `layout`, writes the desktop values
    // and shows the bitmaps. With pictures of their own, monitor k gets the
    // k-th picture (the pictures repeated when there are fewer).
    Painted paint(const std::vector<std::string>& paths,
                  const std::optional<platform::MonitorLayout>& layout);
    void accountWorkTime();
    // A change that failed for the desktop's sake is said once, not at every
    // change that fails the same way.
    void tellFailure(protocol::ChangeAnswer answer, const std::string& text);

    EngineServices services_;
    EnginePaths paths_;
    EngineHooks hooks_;
    Scheduler scheduler_;
    PictureSizes sizes_;
    int64_t startTick_ = 0;
    int64_t workCountedTo_ = 0;
    int64_t lastChangeTick_ = 0;
    std::optional<std::optional<platform::MonitorLayout>> knownLayout_;
    std::optional<protocol::ChangeAnswer> toldFailure_;
    bool toldUnserved_ = false;
};

}  // namespace kestrine::engine
