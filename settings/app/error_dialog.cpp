#include "settings/app/error_dialog.h"

#include <QApplication>
#include <QMessageBox>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

void ShowExceptionDialog(QWidget* owner, const TExceptionInfo& info) {
    const QString text = QText("ErrorClass") + QStringLiteral(": ") +
                         QString::fromStdString(info.className) + QStringLiteral("\n") +
                         QText("ErrorDesc") + QStringLiteral(": ") +
                         QString::fromStdString(info.message);
    QMessageBox box(QMessageBox::Critical,
                    QStringLiteral("Kestrine UI - ") + QText("DlgException.Caption"), text,
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("TDlgException"));
    box.exec();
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
