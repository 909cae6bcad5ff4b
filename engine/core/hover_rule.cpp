#include "engine/core/hover_rule.h"

#include <cstdlib>

namespace kestrine::engine {

bool StillResting(ScreenPoint remembered, ScreenPoint now) {
    return std::abs(now.x - remembered.x) <= 3 && std::abs(now.y - remembered.y) <= 3;
}

HoverRule::HoverRule(Timer& timer, Hooks hooks) : timer_(timer), hooks_(std::move(hooks)) {
    timer_.setInterval(kHoverMs);
}

void HoverRule::onPointerOverIcon(ScreenPoint at) {
    if (!timer_.running()) timer_.start();
    remembered_ = at;
}

void HoverRule::onButtonReleased() {
    timer_.stop();
}

void HoverRule::onTick() {
    timer_.stop();
    if (StillResting(remembered_, hooks_.cursor()) && !hooks_.pauseRunning()) hooks_.showInfo();
}

}  // namespace kestrine::engine
