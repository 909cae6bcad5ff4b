// TDlgAbout: the settings program's About box, owned by the main window.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "settings/app/common_form.h"

namespace kestrine::settings {

class TDlgAbout : public TCommonForm {
  public:
    explicit TDlgAbout(QWidget* owner);

  private:
    QLabel* logo_;
    QLabel* title_;
    QLabel* copyright_;
    QPushButton* ok_;
};

// Creates the box, shows it modally, frees it.
void ShowAbout(QWidget* owner);

}  // namespace kestrine::settings
