// Balloons as desktop notifications when a notification server runs; each
// replaces the one before. Without a server the last one is kept for the
// tray icon to show.
#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/ports.h"

namespace kestrine::engine {

// How long a notification server may take to answer before the balloon goes
// to the tray instead.
inline constexpr int kNotificationDeadlineMs = 1000;

class DesktopBalloons final : public BalloonSink {
  public:
    DesktopBalloons();
    ~DesktopBalloons() override;
    DesktopBalloons(const DesktopBalloons&) = delete;
    DesktopBalloons& operator=(const DesktopBalloons&) = delete;

    // Sent without waiting: the server's answer comes through the event loop.
    void showBalloon(const std::string& title, const std::string& text, IconKind kind) override;

    struct Pending {
        std::string title, text;
        IconKind kind;
    };
    // The balloon no server took, for the tray icon.
    const std::optional<Pending>& pending() const { return pending_; }
    // Called with a balloon that a server did not take in time, once for it.
    void onDeclined(std::function<void(const Pending&)> hook) { declined_ = std::move(hook); }

  private:
    void sendNext();
    void notify(bool markup);
    void decline();

    uint32_t lastId_ = 0;
    std::optional<Pending> pending_;
    // Sent one at a time, so that each replaces the one the server last named.
    std::deque<Pending> queue_;
    bool sending_ = false;
    std::function<void(const Pending&)> declined_;
    // Owns the calls in flight; they end with it.
    std::unique_ptr<QObject> calls_;
};

}  // namespace kestrine::engine
