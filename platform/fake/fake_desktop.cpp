/*
 * Runs timers on simulated time: advanceTo repeatedly picks the earliest due timer, moves the
 * clock there and calls its tick. The timers are searched anew each round because a tick may
 * start, stop or retime them.
 */
#include "platform/fake/fake_desktop.h"

#include <algorithm>

namespace kestrine::platform::fake {

void ManualTimer::start() {
    if (running_) return;
    running_ = true;
    ++starts;
    // Like a real timer, a zero interval still waits for the next turn of the loop.
    due_ = timeline_.nowMs() + std::max<int32_t>(interval_, 1);
}

void ManualTimer::setInterval(int32_t ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (running_) due_ = timeline_.nowMs() + std::max<int32_t>(interval_, 1);
}

void Timeline::advanceTo(int64_t t) {
    for (;;) {
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : timers_)
            if (timer->running_ && timer->due_ <= t && (!next || timer->due_ < next->due_))
                next = timer;
        if (!next) break;
        now_ = std::max(now_, next->due_);
        // Rescheduled before the callback, so a stop or setInterval made inside it has the last
        // word.
        next->due_ = now_ + std::max<int32_t>(next->interval_, 1);
        if (next->onTick) next->onTick();
    }
    now_ = std::max(now_, t);
}

}  // namespace kestrine::platform::fake
