// Page 4, "other": the priorities of the engine and of this program, the tray click,
// several monitors, the start-up behaviour, balloons and starting with the session.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "settings/app/page.h"

namespace kestrine::settings {

class TPageOther : public TPage {
  public:
    TPageOther(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;

    QComboBox* CorePriority;
    QComboBox* UIPriority;
    QComboBox* TrayClickAction;
    QComboBox* MonitorMode;
    QCheckBox* MatchOrientation;
    QCheckBox* ChangeOnStartup;
    QCheckBox* CloseAfterChange;
    QCheckBox* ShowBaloons;
    QCheckBox* AutoStartup;
    QCheckBox* UseTimeOut;
    QSpinBox* TimeOutValue;

  private:
    void UseTimeOutClick();
    // The shape only matters when each monitor takes a picture of its own.
    void MonitorModeChange();
};

}  // namespace kestrine::settings
