#include "settings/app/page_wall_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdlib>
#include <optional>

#include "platform/monitors.h"
#include "platform/paths.h"
#include "settings/app/error_dialog.h"
#include "settings/app/file_list_commands.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/engine_control.h"
#include "settings/services/session_hints.h"
#include "settings/services/settings_store.h"

namespace kestrine::settings {
namespace {

// GNOME and KDE on Wayland tell their panels only to XWayland's root window.
bool WholeMonitorWorkArea() {
    SessionHintFacts facts = SessionHintFacts::fromProcess();
    const char* display = std::getenv("DISPLAY");
    if (facts.wayland && !facts.swaySocket && !facts.i3Socket && display && *display) {
        const std::optional<platform::MonitorReport> root = platform::QueryMonitorReport();
        facts.rootWorkArea = root && (root->desktopWorkArea || !root->perMonitorWorkAreas.empty());
    }
    return WorkAreaIsWholeMonitor(facts);
}

// The version of the desktop's global-shortcut portal; 0 without one. A
// connection of its own: the address is the one of this moment.
uint PortalShortcutsVersion() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return 0;
    const QString name = QStringLiteral("kestrine-portal-version");
    uint version = 0;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts")
            << QStringLiteral("version");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            version = reply.arguments().first().value<QDBusVariant>().variant().toUInt();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return version;
}

QLabel* Caption(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QComboBox* Combo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

QGroupBox* Group(const char* name, QWidget* parent) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

QCheckBox* Check(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

void TPageWallSettings::DesktopHotKeyRows(QGridLayout& layout, QWidget* keys) {
    std::optional<std::vector<DesktopShortcut>> bound;
    try {
        bound = ReadDesktopShortcuts(platform::RuntimeFolder() + std::string(kDesktopHotKeysFile));
    } catch (const std::exception&) {
        // No runtime folder: no engine told anything.
    }
    const HotKeyWay way = SessionHotKeyWay(SessionHintFacts::fromProcess(), bound.has_value());
    if (way == HotKeyWay::Grabbed) return;
    const std::string ctl = CtlCommand(platform::ProgramFolder());
    const struct {
        const char* row;
        const char* caption;
        std::string_view id;
        QWidget* edit;
        QWidget* win;
    } rows[] = {{"ShowUI", "TxtShowUI", kShortcutShowSettings, ShowUI, WinInShowUI},
                {"PrevWall", "TxtPrevWall", kShortcutPrevious, PrevWall, WinInPrevWall},
                {"NextWall", "TxtNextWall", kShortcutNext, NextWall, WinInNextWall}};
    if (way == HotKeyWay::BindCommands) {
        // Keys typed here would bind nothing on this desktop: each command takes
        // the place of its key and "Win +" (both still kept for an X11 session),
        // and the captions stay on one line to leave room for the note below.
        for (const auto& r : rows) {
            r.edit->hide();
            r.win->hide();
            if (auto* caption = keys->findChild<QLabel*>(QString::fromLatin1(r.caption))) {
                caption->setWordWrap(false);
            }
        }
        layout.setColumnStretch(0, 0);
        layout.setColumnStretch(1, 1);
    }
    for (int r = 0; r < 3; ++r) {
        const QString row = QString::fromLatin1(rows[r].row);
        if (way == HotKeyWay::DesktopBound) {
            std::string trigger;
            for (const DesktopShortcut& s : *bound) {
                if (s.id == rows[r].id) trigger = s.trigger;
            }
            auto* label = new QLabel(trigger.empty() ? QText("HotKeyNotBoundByDesktop")
                                                     : QFormat("HotKeyBoundByDesktop",
                                                               {QString::fromStdString(trigger)}),
                                     keys);
            label->setObjectName(QStringLiteral("DesktopKey") + row);
            layout.addWidget(label, r, 3);
            continue;
        }
        auto* command = new QLineEdit(QString::fromStdString(BindCommand(rows[r].id, ctl)), keys);
        command->setObjectName(QStringLiteral("BindCommand") + row);
        command->setReadOnly(true);
        command->setToolTip(PlainToolTip(command->text()));
        auto* copy = new QPushButton(QText("HotKeyCopyCommand"), keys);
        copy->setObjectName(QStringLiteral("CopyCommand") + row);
        copy->setAutoDefault(false);
        QObject::connect(copy, &QPushButton::clicked, command,
                         [command] { QApplication::clipboard()->setText(command->text()); });
        layout.addWidget(command, r, 1, 1, 3);
        layout.addWidget(copy, r, 4);
    }
    // The dialog came with version 2 of the portal's interface.
    if (way == HotKeyWay::DesktopBound && PortalShortcutsVersion() >= 2) {
        ConfigureDesktopKeys = new QPushButton(QText("HotKeysConfigureDesktop"), keys);
        ConfigureDesktopKeys->setObjectName(QStringLiteral("ConfigureDesktopKeys"));
        ConfigureDesktopKeys->setAutoDefault(false);
        QObject::connect(ConfigureDesktopKeys, &QPushButton::clicked, this, [this] {
            if (!OpenDesktopHotKeyDialog(host_.Engine())) {
                host_.SetStatusText(QText("HotKeysDesktopDialogFailed"));
            }
        });
        layout.addWidget(ConfigureDesktopKeys, 3, 3, 1, 2);
    }
    if (way == HotKeyWay::BindCommands) {
        HotKeysDesktopBinds = new QLabel(QText("HotKeysDesktopBinds"), keys);
        HotKeysDesktopBinds->setObjectName(QStringLiteral("HotKeysDesktopBinds"));
        HotKeysDesktopBinds->setWordWrap(true);
        layout.addWidget(HotKeysDesktopBinds, 3, 0, 1, 5);
    }
}

void FillCombo(QComboBox* combo, std::initializer_list<std::string_view> keys, int item) {
    combo->clear();
    for (std::string_view key : keys) combo->addItem(QText(key));
    combo->setCurrentIndex(item >= 0 && item < combo->count() ? item : -1);
}

TPageWallSettings::TPageWallSettings(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsWall"), parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(4);

    // Main settings.
    QGroupBox* main = Group("GroupMainSettings", this);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setSpacing(2);
    mainLayout->addWidget(Caption("TxtChangeType", main));
    ChangeType = Combo("ChangeType", main);
    mainLayout->addWidget(ChangeType);
    mainLayout->addSpacing(2);
    mainLayout->addWidget(Caption("TxtIntervalType", main));
    auto* intervalRow = new QHBoxLayout;
    IntervalType = Combo("IntervalType", main);
    IntervalValue = new QSpinBox(main);
    IntervalValue->setObjectName(QStringLiteral("IntervalValue"));
    IntervalValue->setRange(kUpDownMin, kUpDownMax);
    intervalRow->addWidget(IntervalType, 1);
    intervalRow->addWidget(IntervalValue);
    mainLayout->addLayout(intervalRow);
    mainLayout->addSpacing(2);
    mainLayout->addWidget(Caption("TxtFilter", main));
    Filter = Combo("Filter", main);
    mainLayout->addWidget(Filter);
    mainLayout->addStretch(1);

    // Placements.
    QGroupBox* views = Group("GroupViewTypes", this);
    auto* viewLayout = new QVBoxLayout(views);
    viewLayout->setSpacing(2);
    viewLayout->addWidget(Caption("TxtLargeViewType", views));
    LargeViewType = Combo("LargeViewType", views);
    viewLayout->addWidget(LargeViewType);
    viewLayout->addSpacing(2);
    viewLayout->addWidget(Caption("TxtSmallViewType", views));
    SmallViewType = Combo("SmallViewType", views);
    viewLayout->addWidget(SmallViewType);
    // The colour fills what a placed picture leaves of the desktop; beside the
    // placements it also leaves the fixed window room for every group.
    viewLayout->addSpacing(2);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(Caption("TxtBackColor", views), 1);
    BackColor = new TColorBox(views);
    BackColor->setObjectName(QStringLiteral("BackColor"));
    BackColor->setFixedSize(60, 21);
    colorRow->addWidget(BackColor);
    viewLayout->addLayout(colorRow);
    viewLayout->addStretch(1);

    // The engine's global hot keys: caption, edit and "Win +" on one line each.
    QGroupBox* keys = Group("GroupHotKeys", this);
    auto* keyLayout = new QGridLayout(keys);
    keyLayout->setVerticalSpacing(2);
    auto hotKeyRow = [&](int row, const char* caption, const char* edit, const char* win,
                         THotKeyEx*& hotKey, QCheckBox*& box) {
        keyLayout->addWidget(Caption(caption, keys), row, 0);
        hotKey = new THotKeyEx(keys);
        hotKey->setObjectName(QString::fromLatin1(edit));
        hotKey->setFixedWidth(180);
        box = Check(win, keys);
        keyLayout->addWidget(hotKey, row, 1);
        keyLayout->addWidget(box, row, 2);
    };
    hotKeyRow(0, "TxtShowUI", "ShowUI", "WinInShowUI", ShowUI, WinInShowUI);
    hotKeyRow(1, "TxtPrevWall", "PrevWall", "WinInPrevWall", PrevWall, WinInPrevWall);
    hotKeyRow(2, "TxtNextWall", "NextWall", "WinInNextWall", NextWall, WinInNextWall);
    keyLayout->setColumnStretch(0, 1);
    DesktopHotKeyRows(*keyLayout, keys);

    // Sound and task bar.
    QGroupBox* more = Group("GroupAdditional", this);
    auto* moreLayout = new QGridLayout(more);
    moreLayout->setVerticalSpacing(3);
    PlaySound = Check("PlaySound", more);
    SoundFile = new QLineEdit(more);
    SoundFile->setObjectName(QStringLiteral("SoundFile"));
    BrowseSoundFile = new QPushButton(QStringLiteral("..."), more);
    BrowseSoundFile->setObjectName(QStringLiteral("BrowseSoundFile"));
    BrowseSoundFile->setFixedWidth(30);
    BrowseSoundFile->setAutoDefault(false);
    TaskBarSize = Check("TaskBarSize", more);
    if (WholeMonitorWorkArea()) {
        TaskBarSize->setToolTip(PlainToolTip(QText("WorkAreaWholeMonitor")));
    }
    // The sound's file on the line of its check box.
    moreLayout->addWidget(PlaySound, 0, 0);
    moreLayout->addWidget(SoundFile, 0, 1);
    moreLayout->addWidget(BrowseSoundFile, 0, 2);
    moreLayout->addWidget(TaskBarSize, 1, 0, 1, 3);
    moreLayout->setColumnStretch(1, 1);

    grid->addWidget(main, 0, 0);
    grid->addWidget(views, 0, 1);
    grid->addWidget(keys, 1, 0, 1, 2);
    grid->addWidget(more, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    QObject::connect(PlaySound, &QCheckBox::clicked, this, [this] { PlaySoundClick(); });
    QObject::connect(BrowseSoundFile, &QPushButton::clicked, this,
                     [this] { Guarded([this] { BrowseSoundFileClick(); }); });
    QObject::connect(BackColor, &TColorBox::picked, this, [this](std::int32_t value) {
        if (onBackColor) onBackColor(value);
    });
}

void TPageWallSettings::LoadPage(const TSettingsState& s) {
    FillCombo(ChangeType, {"ChangeTypeUp", "ChangeTypeDown", "ChangeTypeRandom"}, s.changeType);
    FillCombo(IntervalType, {"IntervalOnLoad", "IntervalMinutes", "IntervalSeconds"},
              s.intervalType);
    IntervalValue->setValue(s.intervalValue);
    FillCombo(Filter,
              {"FilterBox", "FilterTriangle", "FilterHermite", "FilterBell", "FilterSpline",
               "FilterLanczos", "FilterMitchell"},
              s.filter);
    BackColor->SetValue(s.backColor);
    FillCombo(SmallViewType,
              {"ViewCenter", "ViewStretch", "ViewTile", "ViewSmartTile", "ViewScaleWidth",
               "ViewScaleHeight", "ViewBestScale"},
              s.smallViewType);
    FillCombo(LargeViewType,
              {"ViewCenter", "ViewStretch", "ViewScaleWidth", "ViewScaleHeight", "ViewBestScale"},
              s.largeViewItem);
    ShowUI->SetShortCutQuietly(s.showUI.value);
    WinInShowUI->setChecked(s.showUI.win);
    PrevWall->SetShortCutQuietly(s.prevWall.value);
    WinInPrevWall->setChecked(s.prevWall.win);
    NextWall->SetShortCutQuietly(s.nextWall.value);
    WinInNextWall->setChecked(s.nextWall.win);
    PlaySound->setChecked(s.playSound);
    PlaySoundClick();
    SoundFile->setText(FromFileBytes(s.soundFile));
    TaskBarSize->setChecked(s.taskBarSize);
}

void TPageWallSettings::SavePage(TSettingsState& s) {
    s.changeType = ChangeType->currentIndex();
    s.intervalType = IntervalType->currentIndex();
    s.intervalValue = IntervalValue->value();
    s.filter = Filter->currentIndex();
    s.backColor = BackColor->Value();
    s.largeViewItem = LargeViewType->currentIndex();
    s.smallViewType = SmallViewType->currentIndex();
    s.showUI = {ShowUI->GetShortCut(), WinInShowUI->isChecked()};
    s.prevWall = {PrevWall->GetShortCut(), WinInPrevWall->isChecked()};
    s.nextWall = {NextWall->GetShortCut(), WinInNextWall->isChecked()};
    s.playSound = PlaySound->isChecked();
    s.soundFile = ToFileBytes(SoundFile->text());
    s.taskBarSize = TaskBarSize->isChecked();
}

void TPageWallSettings::PlaySoundClick() {
    SoundFile->setEnabled(PlaySound->isChecked());
    BrowseSoundFile->setEnabled(PlaySound->isChecked());
}

void TPageWallSettings::BrowseSoundFileClick() {
    const SettingAccess& access = host_.Access();
    const QString start = FromFileBytes(ChooserStartOf(access, kBrowseSoundFile).folder);
    const QString file =
        QFileDialog::getOpenFileName(host_.Window(), QText("Main.BrowseSoundFile.Hint"), start,
                                     QtFileFilter(QText("MusicFilter")));
    if (file.isEmpty()) return;
    SoundFile->setText(file);
    WriteHistoryFolder(access, kBrowseSoundFile, ToFileBytes(QFileInfo(file).absolutePath()));
}

}  // namespace kestrine::settings
