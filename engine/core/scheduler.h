// When the engine changes the wallpaper by itself: once at start (after an
// optional pause with a countdown) and then every interval, counted from the
// last change of any kind.
#pragma once

#include <functional>
#include <string>

#include "engine/core/ports.h"

namespace kestrine::engine {

class Scheduler {
  public:
    struct Hooks {
        std::function<void(ChangeDirection)> change;
        // The countdown text of the pause menu's first item.
        std::function<void(const std::string&)> countdown;
    };

    Scheduler(SettingsStore& settings, const Texts& texts, const Clock& clock, Timer& interval,
              Timer& pause, Hooks hooks);

    // The start-up pause, or the start-up change at once.
    void begin();
    void runStartupChange();
    void restartSchedule();
    void cancelPause();
    void onPauseTick();
    void onIntervalTick();
    bool pauseRunning() const { return pause_.running(); }

    // A change of any trigger holds the interval while it runs and then
    // counts it afresh.
    void holdForChange();
    void resumeAfterChange();

  private:
    SettingsStore& settings_;
    const Texts& texts_;
    const Clock& clock_;
    Timer& interval_;
    Timer& pause_;
    Hooks hooks_;
    int64_t pauseStartTick_ = 0;
};

}  // namespace kestrine::engine
