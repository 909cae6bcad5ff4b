// Stand-ins for the desktop and the passing of time, for the engine's logic
// tests: a wallpaper setter that records, an application in front that is
// whatever the test says, and a clock with timers that move only when told.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ports.h"
#include "platform/foreground_app.h"
#include "platform/wallpaper_setter.h"

namespace kestrine::platform::fake {

class RecordingWallpaperSetter final : public WallpaperSetter {
  public:
    const char* name() const override { return "fake"; }
    bool apply(const std::string& bitmapPath) override {
        applied.push_back(bitmapPath);
        if (onApply) onApply();
        return succeed;
    }
    bool applyMonitors(const DesktopPictures& pictures) override {
        appliedMonitors.push_back(pictures);
        if (onApply) onApply();
        return succeed;
    }
    std::string unserved() const override { return unservedDesktop; }
    std::vector<std::string> applied;
    std::vector<DesktopPictures> appliedMonitors;
    std::function<void()> onApply;
    bool succeed = true;
    std::string unservedDesktop;  // a desktop no backend serves
};

class FixedForegroundApplication final : public ForegroundApplication {
  public:
    std::string path() override { return current; }
    std::string current;
};

class Timeline;

class ManualTimer final : public engine::Timer {
  public:
    ManualTimer(Timeline& timeline, int32_t intervalMs)
        : timeline_(timeline), interval_(intervalMs) {}
    void start() override;
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    void setInterval(int32_t ms) override;
    int32_t interval() const override { return interval_; }

    std::function<void()> onTick;
    int64_t dueAt() const { return due_; }
    int starts = 0;

  private:
    friend class Timeline;
    Timeline& timeline_;
    int32_t interval_;
    bool running_ = false;
    int64_t due_ = 0;
};

// Milliseconds since the test began; timers fire in time order as it advances.
class Timeline final : public engine::Clock {
  public:
    int64_t nowMs() const override { return now_; }
    void add(ManualTimer& timer) { timers_.push_back(&timer); }
    // Fires every tick due up to `t`, each at its own time.
    void advanceTo(int64_t t);
    void advanceBy(int64_t ms) { advanceTo(now_ + ms); }

  private:
    int64_t now_ = 0;
    std::vector<ManualTimer*> timers_;
};

}  // namespace kestrine::platform::fake
