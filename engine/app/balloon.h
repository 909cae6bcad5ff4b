// The program's own balloon beside the tray icon, for desktops where no
// notification server takes the engine's messages: title, text, an icon for
// the kind, gone after its timeout or a click.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "engine/core/ports.h"

namespace kestrine::engine {

inline constexpr int kBalloonTimeoutMs = 30000;

class Balloon final : public QWidget {
  public:
    Balloon();
    // `anchor` is the icon's centre on the screen; the balloon sits above or
    // below it, kept on the screen. Replaces what it showed before.
    void showMessage(const QString& title, const QString& text, IconKind kind, QPoint anchor);
    QString title() const { return title_->text(); }
    QString text() const { return text_->text(); }

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QTimer hideTimer_;
};

// `text` as it fits lines of `width` pixels: line breaks (CR LF as well) kept,
// and any word too long for a line of its own (a long path) cut in the middle
// with an ellipsis, so the label wraps the rest and nothing is cut unseen.
QString fitBalloonText(const QString& text, const QFontMetrics& metrics, int width);

// Where the tray icon is on an X11 tray, from its embedded window; empty
// where the tray does not give it a window of its own.
std::optional<QPoint> TrayIconCentre();

}  // namespace kestrine::engine
