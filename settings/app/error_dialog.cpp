#include "settings/app/error_dialog.h"

#include <QApplication>

#include "settings/app/dlg_exception.h"

namespace kestrine::settings {

void ShowExceptionDialog(QWidget* owner, const TExceptionInfo& info) {
    TDlgException dialog(owner, info);
    dialog.exec();
}

void ApplicationException(const std::exception_ptr& error) {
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
