#include "engine/app/tray_icon.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

namespace kestrine::engine {
namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/kestrine/icons/kestrine-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

TrayIcon::TrayIcon(const Texts& texts, Hooks hooks, QObject* parent)
    : QSystemTrayIcon(parent),
      texts_(texts),
      hooks_(std::move(hooks)),
      hover_(hoverTimer_, HoverRule::Hooks{[] {
                                               const QPoint p = QCursor::pos();
                                               return ScreenPoint{p.x(), p.y()};
                                           },
                                           [this] { return hooks_.pauseRunning(); },
                                           [this] { hooks_.run(TrayCommand::ShowInfo); }}) {
    setIcon(ProgramIcon());
    setToolTip(QStringLiteral("Kestrine v2.0"));

    trayActions_ = makeActions(TrayMenuItems());
    pauseActions_ = makeActions(PauseMenuItems());
    QAction* countdown = pauseActions_[kCountdownItem];
    countdown->setEnabled(false);
    QFont bold = countdown->font();
    bold.setBold(true);
    countdown->setFont(bold);

    // The shell shows the menu at the pointer on a right click; what it holds
    // is decided as it opens.
    QObject::connect(&menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    setContextMenu(&menu_);

    QObject::connect(&hoverTimer_.qtimer(), &QTimer::timeout, this, [this] { hover_.onTick(); });
    QObject::connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        switch (reason) {
            // The second press of a double click is a click of its own.
            case Trigger:
            case DoubleClick:
                onButton(MouseButton::Left);
                break;
            case MiddleClick:
                onButton(MouseButton::Middle);
                break;
            case Context:
                onButton(MouseButton::Right);
                break;
            case Unknown:
                break;
        }
    });
}

std::vector<QAction*> TrayIcon::makeActions(std::span<const TrayMenuItem> items) {
    std::vector<QAction*> actions;
    for (const TrayMenuItem& item : items) {
        auto* action = new QAction(this);
        if (item.separator()) {
            action->setSeparator(true);
        } else {
            action->setText(fromUtf8(ItemCaption(item, texts_)));
            const TrayCommand command = item.command;
            if (command != TrayCommand::None)
                QObject::connect(action, &QAction::triggered, this,
                                 [this, command] { hooks_.run(command); });
        }
        actions.push_back(action);
    }
    return actions;
}

void TrayIcon::fillMenu() {
    menu_.clear();
    const bool pause = MenuToShow(hooks_.pauseRunning()) == TrayMenuKind::Pause;
    const auto items = pause ? PauseMenuItems() : TrayMenuItems();
    const auto& actions = pause ? pauseActions_ : trayActions_;
    const bool sound = !pause && hooks_.soundPlaying();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The countdown's caption is the countdown's own.
        const bool countdown = pause && i == std::size_t(kCountdownItem);
        if (!items[i].separator() && !countdown) {
            actions[i]->setText(fromUtf8(ItemCaption(items[i], texts_)));
        }
        actions[i]->setVisible(ItemVisible(items[i], sound));
        menu_.addAction(actions[i]);
    }
    menu_.setDefaultAction(pause ? actions[kCountdownItem] : nullptr);
}

QMenu& TrayIcon::menuForNextClick() {
    fillMenu();
    return menu_;
}

void TrayIcon::setCountdown(const QString& text) {
    pauseActions_[kCountdownItem]->setText(text);
}

void TrayIcon::showBalloon(const QString& title, const QString& text, IconKind kind) {
    if (std::optional<QPoint> centre = TrayIconCentre())
        balloon_.showMessage(title, text, kind, *centre);
    else
        showMessage(title, text, kind == IconKind::Error ? Critical : Information,
                    kBalloonTimeoutMs);
}

void TrayIcon::onButton(MouseButton button) {
    hover_.onButtonReleased();
    // The keys held when the click was made, as its event carried them; asking
    // the server now would miss a Ctrl released while the engine was busy.
    const TrayCommand command = ClickCommand(
        button, hooks_.trayClickAction(),
        QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier), hooks_.pauseRunning());
    // The right click's menu is already on screen, opened by the shell.
    if (command != TrayCommand::None && command != TrayCommand::PopupMenu) hooks_.run(command);
}

void TrayIcon::onPointerOverIcon() {
    const QPoint p = QCursor::pos();
    hover_.onPointerOverIcon({p.x(), p.y()});
}

// An X11 tray sends the icon a tool-tip event when the pointer rests on it; a
// StatusNotifierItem host sends no pointer events, so there the hover rule
// never starts.
bool TrayIcon::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) onPointerOverIcon();
    return QSystemTrayIcon::event(e);
}

}  // namespace kestrine::engine
