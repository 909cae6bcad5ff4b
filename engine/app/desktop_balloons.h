// Balloons as desktop notifications when a notification server runs; each
// replaces the one before. Without a server the last one is kept for the
// tray icon to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/ports.h"

namespace kestrine::engine {

class DesktopBalloons final : public BalloonSink {
  public:
    void showBalloon(const std::string& title, const std::string& text, IconKind kind) override;

    struct Pending {
        std::string title, text;
        IconKind kind;
    };
    // The balloon no server took, for the tray icon.
    const std::optional<Pending>& pending() const { return pending_; }

  private:
    uint32_t lastId_ = 0;
    std::optional<Pending> pending_;
};

}  // namespace kestrine::engine
