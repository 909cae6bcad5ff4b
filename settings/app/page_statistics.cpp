#include "settings/app/page_statistics.h"

#include <QVBoxLayout>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

TPageStatistics::TPageStatistics(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageStatistic"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    Statistic = new QTreeView(this);
    Statistic->setObjectName(QStringLiteral("Statistic"));
    layout->addWidget(Statistic);
}

void TPageStatistics::LoadPage(const TSettingsState&) {
    SetListBackground(Statistic, "Statistic", true);
}
void TPageStatistics::SavePage(TSettingsState&) {}
void TPageStatistics::PageShown() {}
void TPageStatistics::PageHidden() {}

}  // namespace kestrine::settings
