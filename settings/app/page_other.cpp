#include "settings/app/page_other.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "settings/app/page_wall_settings.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/session_hints.h"

namespace kestrine::settings {
namespace {

QLabel* Caption(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QCheckBox* Check(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* Combo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

}  // namespace

TPageOther::TPageOther(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsOther"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(4);

    auto* performance = new QGroupBox(this);
    performance->setObjectName(QStringLiteral("GroupPerformance"));
    auto* perfLayout = new QVBoxLayout(performance);
    perfLayout->setSpacing(2);
    perfLayout->addWidget(Caption("TxtCorePriority", performance));
    CorePriority = Combo("CorePriority", performance);
    perfLayout->addWidget(CorePriority);
    perfLayout->addSpacing(2);
    perfLayout->addWidget(Caption("TxtUIPriority", performance));
    UIPriority = Combo("UIPriority", performance);
    perfLayout->addWidget(UIPriority);

    auto* other = new QGroupBox(this);
    other->setObjectName(QStringLiteral("GroupOther"));
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->setSpacing(2);
    otherLayout->addWidget(Caption("TxtTrayClickAction", other));
    TrayClickAction = Combo("TrayClickAction", other);
    otherLayout->addWidget(TrayClickAction);
    otherLayout->addSpacing(2);
    otherLayout->addWidget(Caption("TxtMonitorMode", other));
    MonitorMode = Combo("MonitorMode", other);
    otherLayout->addWidget(MonitorMode);
    MatchOrientation = Check("MatchOrientation", other);
    otherLayout->addWidget(MatchOrientation);
    otherLayout->addSpacing(2);
    ChangeOnStartup = Check("ChangeOnStartup", other);
    CloseAfterChange = Check("CloseAfterChange", other);
    ShowBaloons = Check("ShowBaloons", other);
    AutoStartup = Check("AutoStartup", other);
    // The entry is written all the same; these desktops just never read it.
    if (const std::optional<AutoStartLine> line =
            SessionAutoStartLine(SessionHintFacts::fromProcess(),
                                 LauncherCommand(platform::ProgramFolder() + "kestrine"))) {
        AutoStartup->setToolTip(PlainToolTip(
            QFormat("AutoStartNotRead", {QString::fromStdString("\"" + line->line + "\""),
                                         QString::fromStdString(line->file)})));
    }
    for (QCheckBox* box : {ChangeOnStartup, CloseAfterChange, ShowBaloons, AutoStartup}) {
        otherLayout->addWidget(box);
    }
    auto* timeOutRow = new QHBoxLayout;
    UseTimeOut = Check("UseTimeOut", other);
    TimeOutValue = new QSpinBox(other);
    TimeOutValue->setObjectName(QStringLiteral("TimeOutValue"));
    TimeOutValue->setRange(kUpDownMin, kUpDownMax);
    timeOutRow->addWidget(UseTimeOut);
    timeOutRow->addWidget(TimeOutValue);
    timeOutRow->addStretch(1);
    otherLayout->addLayout(timeOutRow);

    layout->addWidget(performance);
    layout->addWidget(other);
    layout->addStretch(1);

    QObject::connect(UseTimeOut, &QCheckBox::clicked, this, [this] { UseTimeOutClick(); });
    QObject::connect(MonitorMode, &QComboBox::currentIndexChanged, this,
                     [this] { MonitorModeChange(); });
}

void TPageOther::LoadPage(const TSettingsState& s) {
    for (auto [combo, item] :
         {std::pair{CorePriority, s.corePriority}, {UIPriority, s.uiPriority}}) {
        FillCombo(combo,
                  {"PriorityIdle", "PriorityLowest", "PriorityLower", "PriorityNormal",
                   "PriorityHigher", "PriorityHigh"},
                  item);
    }
    FillCombo(TrayClickAction, {"TrayClickSettings", "TrayClickChangeWall", "TrayClickShowInfo"},
              s.trayClickAction);
    FillCombo(MonitorMode,
              {"MonitorModePrimary", "MonitorModeEach", "MonitorModeSpanned", "MonitorModeOwn"},
              s.monitorMode);
    MatchOrientation->setChecked(s.matchOrientation);
    MonitorModeChange();
    ChangeOnStartup->setChecked(s.changeOnStartup);
    CloseAfterChange->setChecked(s.closeAfterChange);
    ShowBaloons->setChecked(s.showBaloons);
    AutoStartup->setChecked(s.autoStartup);
    UseTimeOut->setChecked(s.useTimeOut);
    UseTimeOutClick();
    TimeOutValue->setValue(s.timeOutValue);
}

void TPageOther::SavePage(TSettingsState& s) {
    s.corePriority = CorePriority->currentIndex();
    s.uiPriority = UIPriority->currentIndex();
    s.trayClickAction = TrayClickAction->currentIndex();
    s.monitorMode = MonitorMode->currentIndex();
    s.matchOrientation = MatchOrientation->isChecked();
    s.changeOnStartup = ChangeOnStartup->isChecked();
    s.closeAfterChange = CloseAfterChange->isChecked();
    s.showBaloons = ShowBaloons->isChecked();
    s.autoStartup = AutoStartup->isChecked();
    s.useTimeOut = UseTimeOut->isChecked();
    s.timeOutValue = TimeOutValue->value();
}

void TPageOther::MonitorModeChange() {
    MatchOrientation->setEnabled(MonitorMode->currentIndex() == kMonitorModeOwnPictures);
}

void TPageOther::UseTimeOutClick() {
    TimeOutValue->setEnabled(UseTimeOut->isChecked());
}

}  // namespace kestrine::settings
