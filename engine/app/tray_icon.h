// The engine's status icon: tooltip, the two menus, the mouse rules and the
// balloons that no notification server took.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <vector>

#include "engine/app/balloon.h"
#include "engine/app/qt_timer.h"
#include "engine/core/hover_rule.h"
#include "engine/core/ports.h"
#include "engine/core/tray_menus.h"

namespace kestrine::engine {

class TrayIcon final : public QSystemTrayIcon {
  public:
    struct Hooks {
        std::function<void(TrayCommand)> run;
        std::function<bool()> pauseRunning;
        std::function<bool()> soundPlaying;
        std::function<int32_t()> trayClickAction;
    };

    TrayIcon(const Texts& texts, Hooks hooks, QObject* parent = nullptr);

    // The pause menu's first item.
    void setCountdown(const QString& text);
    void showBalloon(const QString& title, const QString& text, IconKind kind);
    Balloon& balloon() { return balloon_; }

    // The menu a right click shows now, filled as it would be shown.
    QMenu& menuForNextClick();
    const std::vector<QAction*>& trayActions() const { return trayActions_; }
    const std::vector<QAction*>& pauseActions() const { return pauseActions_; }

    void onButton(MouseButton button);
    // The pointer resting on the icon, as the tray reports it.
    void onPointerOverIcon();
    HoverRule& hover() { return hover_; }

  protected:
    bool event(QEvent* e) override;

  private:
    std::vector<QAction*> makeActions(std::span<const TrayMenuItem> items);
    void fillMenu();

    // Read at every opening: the language may change while the engine runs.
    const Texts& texts_;
    Hooks hooks_;
    QMenu menu_;
    Balloon balloon_;
    std::vector<QAction*> trayActions_;
    std::vector<QAction*> pauseActions_;
    QtTimer hoverTimer_{kHoverMs};
    HoverRule hover_;
};

// The program icon from the resources, in all its sizes.
QIcon ProgramIcon();

}  // namespace kestrine::engine
