#include "engine/core/scheduler.h"

#include <utility>

#include "engine/core/interval.h"

namespace kestrine::engine {

namespace {
constexpr int32_t kCountdownMs = 500;
}

Scheduler::Scheduler(SettingsStore& settings, const Texts& texts, const Clock& clock,
                     Timer& interval, Timer& pause, Hooks hooks)
    : settings_(settings),
      texts_(texts),
      clock_(clock),
      interval_(interval),
      pause_(pause),
      hooks_(std::move(hooks)) {}

void Scheduler::begin() {
    if (settings_.read(schema::kUseTimeOut)) {
        pause_.setInterval(pauseLengthMs(settings_.read(schema::kTimeOutValue)));
        pauseStartTick_ = clock_.nowMs();
        pause_.start();
        interval_.setInterval(kCountdownMs);
        interval_.start();
    } else {
        runStartupChange();
    }
}

void Scheduler::runStartupChange() {
    if (settings_.read(schema::kChangeOnStartup)) hooks_.change(ChangeDirection::Scheduled);
    restartSchedule();
}

void Scheduler::restartSchedule() {
    interval_.stop();
    if (pause_.running()) {
        // A reload during the pause leaves the countdown running; the pause's
        // end restarts the schedule again.
        interval_.setInterval(kCountdownMs);
        interval_.start();
        return;
    }
    int32_t type = settings_.read(kIntervalTypeChoice);
    if (type == 0) {
        hooks_.change(ChangeDirection::Scheduled);
        return;
    }
    std::optional<int32_t> ms = changeIntervalMs(type, settings_.read(schema::kIntervalValue));
    if (!ms) return;
    interval_.setInterval(*ms);
    interval_.start();
}

void Scheduler::cancelPause() {
    pause_.stop();
    runStartupChange();
}

void Scheduler::onPauseTick() {
    pause_.stop();
    runStartupChange();
}

void Scheduler::onIntervalTick() {
    if (pause_.running()) {
        int64_t remaining = pauseStartTick_ + pause_.interval() - clock_.nowMs();
        if (hooks_.countdown)
            hooks_.countdown(texts_.format("TimeOut", {" " + texts_.duration(remaining)}));
        return;
    }
    hooks_.change(ChangeDirection::Scheduled);
}

void Scheduler::holdForChange() {
    int32_t type = settings_.read(kIntervalTypeChoice);
    if (type == 1 || type == 2) interval_.stop();
}

void Scheduler::resumeAfterChange() {
    int32_t type = settings_.read(kIntervalTypeChoice);
    std::optional<int32_t> ms = changeIntervalMs(type, settings_.read(schema::kIntervalValue));
    if (!ms) return;
    // The timer may still hold the countdown length, or an interval from
    // before the type was changed; it always restarts with the current one.
    interval_.setInterval(pause_.running() ? kCountdownMs : *ms);
    interval_.start();
}

}  // namespace kestrine::engine
