// Resting the pointer on the tray icon opens the information window: the first
// report of the pointer over the icon starts a 2.5 s timer; when it ticks, the
// pointer must still be within 3 pixels of where it was last seen there.
#pragma once

#include <functional>

#include "engine/core/ports.h"

namespace kestrine::engine {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

inline constexpr int32_t kHoverMs = 2500;

// |dx| <= 3 and |dy| <= 3.
bool StillResting(ScreenPoint remembered, ScreenPoint now);

class HoverRule {
  public:
    struct Hooks {
        std::function<ScreenPoint()> cursor;
        std::function<bool()> pauseRunning;
        std::function<void()> showInfo;
    };
    // `timer` runs only between a report and its tick or the next click.
    HoverRule(Timer& timer, Hooks hooks);

    void onPointerOverIcon(ScreenPoint at);
    void onButtonReleased();
    void onTick();

  private:
    Timer& timer_;
    Hooks hooks_;
    ScreenPoint remembered_;
};

}  // namespace kestrine::engine
