// The engine's About box: its name and the rights notice. Shown modally; the
// event loop goes on meanwhile, so timers, hot keys and requests keep working.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "engine/core/ports.h"

namespace kestrine::engine {

class EngineAboutBox final : public QDialog {
  public:
    explicit EngineAboutBox(const Texts& texts);
    QLabel& title() { return *title_; }
    QLabel& notice() { return *notice_; }
    QPushButton& ok() { return *ok_; }

  private:
    QLabel* title_;
    QLabel* notice_;
    QPushButton* ok_;
};

// Builds the box, shows it until it is closed, and destroys it.
void ShowEngineAboutBox(const Texts& texts);

}  // namespace kestrine::engine
