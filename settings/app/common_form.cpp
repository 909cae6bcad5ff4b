#include "settings/app/common_form.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "settings/app/error_dialog.h"
#include "settings/services/placement.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {
namespace {

// Puts the frame's outer corner at `corner`. A platform that knows the frame already has
// it from move(); under a window manager the frame comes later, and the manager is asked
// to put the frame, not the client area, there.
void PlaceFrame(QWidget& form, QPoint corner) {
    form.move(corner);
    if (QWindow* handle = form.windowHandle()) handle->setFramePosition(corner);
}

}  // namespace

TCommonForm::TCommonForm(QWidget* owner, const QString& className, BorderKind border)
    : QDialog(owner), className_(className.toStdString()), border_(border) {
    setObjectName(className);
    setSizeGripEnabled(false);
}

TCommonForm::~TCommonForm() {
    // The placement is written while the window still has its geometry.
    if (placed_ && HasStoredPlacement()) {
        try {
            SavePlacement();
        } catch (...) {
            // A store that cannot be written loses the placement, never the program.
        }
    }
}

void TCommonForm::SetClientSize(int width, int height) {
    if (border_ == BorderKind::Sizeable || border_ == BorderKind::SizeToolWindow) {
        resize(width, height);
    } else {
        setFixedSize(width, height);
    }
}

bool TCommonForm::HasStoredPlacement() const {
    return border_ == BorderKind::Single || border_ == BorderKind::Sizeable;
}

void TCommonForm::LoadPlacement() {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const bool withSize = border_ == BorderKind::Sizeable;
    const QRect frame = frameGeometry();
    std::exception_ptr error;
    const TFormPlacement p =
        LoadFormPlacement(ProgramSettings(), className_, withSize, withSize ? 0 : frame.width(),
                          withSize ? 0 : frame.height(), screen.width(), screen.height(), &error);
    if (withSize) resize(p.width, p.height);
    // Placed in every state, so a minimised or maximised window comes back there.
    PlaceFrame(*this, {p.left, p.top});
    if (p.windowState == 1) {
        setWindowState(Qt::WindowMinimized);
    } else if (p.windowState == 2) {
        setWindowState(Qt::WindowMaximized);
    }
    if (error) std::rethrow_exception(error);
}

void TCommonForm::CentreOnOwner() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;  // the dialog's own placement: the screen's centre
    // This frame is not known before the first show; the owner's stands for it.
    const QRect around = owner->frameGeometry();
    const QRect inside = owner->geometry();
    const QSize frame =
        size() + QSize(around.width() - inside.width(), around.height() - inside.height());
    QPoint corner(around.left() + (around.width() - frame.width()) / 2,
                  around.top() + (around.height() - frame.height()) / 2);
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        corner.setX(std::clamp(corner.x(), room.left(),
                               std::max(room.left(), room.right() + 1 - frame.width())));
        corner.setY(std::clamp(corner.y(), room.top(),
                               std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    PlaceFrame(*this, corner);
}

void TCommonForm::SavePlacement() {
    const bool withSize = border_ == BorderKind::Sizeable;
    const QRect frame = isMaximized() || isMinimized() ? normalGeometry() : frameGeometry();
    TFormPlacement p;
    p.left = frame.left();
    p.top = frame.top();
    p.width = size().width();
    p.height = size().height();
    p.windowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    SaveFormPlacement(ProgramSettings(), className_, withSize, p);
}

void TCommonForm::FormKeyDown(QKeyEvent* event) {
    const bool plainEscape =
        event->key() == Qt::Key_Escape &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    const bool fixed = border_ == BorderKind::None || border_ == BorderKind::Single ||
                       border_ == BorderKind::Dialog || border_ == BorderKind::ToolWindow;
    if (plainEscape && fixed && !IsMainForm()) {
        reject();
        return;
    }
    if (IsMainForm() || event->key() == Qt::Key_Escape) {
        // Escape is the rule above alone, and the main window has no default button: the
        // dialog's own key handling is skipped on purpose.
        QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCommonForm::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
}

void TCommonForm::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        // The size it shows with, and its native window, whose frame some platforms
        // know at once; a window manager's frame is known only once it is shown.
        ensurePolished();
        if (QLayout* own = layout()) own->activate();
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        create();
        if (HasStoredPlacement()) {
            Guarded([this] { LoadPlacement(); });
        } else {
            CentreOnOwner();
        }
    }
    QDialog::setVisible(visible);
}

}  // namespace kestrine::settings
