#include "settings/app/error_dialog.h"

#include <QApplication>

#include "settings/app/dlg_exception.h"

namespace kestrine::settings {
namespace {

std::function<void(const std::exception_ptr&)>& Sink() {
    static std::function<void(const std::exception_ptr&)> sink;
    return sink;
}

}  // namespace

void CollectErrors(std::function<void(const std::exception_ptr&)> sink) {
    Sink() = std::move(sink);
}

void ShowExceptionDialog(QWidget* owner, const TExceptionInfo& info) {
    TDlgException dialog(owner, info);
    dialog.exec();
}

void ApplicationException(const std::exception_ptr& error) {
    if (Sink()) {
        Sink()(error);
        return;
    }
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    if (!owner) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("TMain")) owner = top;
        }
    }
    ShowExceptionDialog(owner, DescribeException(error));
}

}  // namespace kestrine::settings
