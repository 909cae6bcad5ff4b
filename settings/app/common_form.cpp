#include "settings/app/common_form.h"

#include <QGuiApplication>
#include <QScreen>

#include "settings/app/error_dialog.h"
#include "settings/services/placement.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {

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
    move(p.left, p.top);
    if (p.windowState == 1) {
        setWindowState(Qt::WindowMinimized);
    } else if (p.windowState == 2) {
        setWindowState(Qt::WindowMaximized);
    }
    if (error) std::rethrow_exception(error);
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

void TCommonForm::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        if (HasStoredPlacement()) {
            Guarded([this] { LoadPlacement(); });
        }
    }
    QDialog::showEvent(event);
}

}  // namespace kestrine::settings
