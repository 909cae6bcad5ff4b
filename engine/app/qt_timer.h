// The engine's timers on Qt's event loop.
#pragma once

#include <QTimer>

#include "engine/core/ports.h"

namespace kestrine::engine {

class QtTimer final : public Timer {
  public:
    explicit QtTimer(int32_t intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
    }
    // QTimer restarts on start() and on any setInterval(); these do only
    // what the engine's timers do.
    void start() override {
        if (!timer_.isActive()) timer_.start();
    }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }
    void setInterval(int32_t ms) override {
        if (ms != timer_.interval()) timer_.setInterval(ms);
    }
    int32_t interval() const override { return timer_.interval(); }

    QTimer& qtimer() { return timer_; }

  private:
    QTimer timer_;
};

}  // namespace kestrine::engine
