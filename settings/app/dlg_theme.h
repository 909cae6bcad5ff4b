// TDlgTBXView: the interface theme dialog. Every change shows at once; OK stores
// the choice, and the caller's ApplyViewSettings afterwards brings back the stored
// look when the dialog was cancelled.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "settings/app/common_form.h"

namespace kestrine::settings {

class TDlgTBXView : public TCommonForm {
  public:
    explicit TDlgTBXView(QWidget* owner);
    ~TDlgTBXView() override;
    TDlgTBXView(const TDlgTBXView&) = delete;
    TDlgTBXView& operator=(const TDlgTBXView&) = delete;

    // Modal; on OK the settings are stored. True for OK.
    bool Execute();
    int FlatMenuItem() const;
    // The selected row's name; empty when no row is selected.
    QString SelectedTheme() const;

    QGroupBox* GroupThemes;
    QListWidget* Themes;
    QGroupBox* FlatMenuStyle;
    QRadioButton* FlatMenuAuto;
    QRadioButton* FlatMenuAlways;
    QRadioButton* FlatMenuNever;
    QCheckBox* EnableXPStyles;
    QPushButton* OK;
    QPushButton* Cancel;

  private:
    void Preview();
    void MarkSelectedRow();
};

// The view menu's command: the dialog, then the stored look applied again.
void RunThemeDialog(QWidget* owner);

}  // namespace kestrine::settings
