#include "settings/app/page_applications.h"

#include <QVBoxLayout>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

TPageApplications::TPageApplications(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsApps"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    Applications = new QTreeView(this);
    Applications->setObjectName(QStringLiteral("Applications"));
    Applications->setRootIsDecorated(false);
    layout->addWidget(Applications);
}

void TPageApplications::LoadPage(const TSettingsState&) {
    SetListBackground(Applications, "Applications", true);
}
void TPageApplications::SavePage(TSettingsState&) {}
void TPageApplications::PageShown() {}

int TPageApplications::SelectedRow() const {
    return -1;
}

void TPageApplications::AddApplications() {}
void TPageApplications::MoveUp() {}
void TPageApplications::MoveDown() {}
void TPageApplications::DeleteRow() {}
void TPageApplications::Clear() {}

}  // namespace kestrine::settings
