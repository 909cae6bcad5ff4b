#include "settings/app/page_shortcuts.h"

#include <QVBoxLayout>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

TPageShortCuts::TPageShortCuts(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsShortCuts"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    ShortCuts = new QTreeView(this);
    ShortCuts->setObjectName(QStringLiteral("ShortCuts"));
    layout->addWidget(ShortCuts);
}

void TPageShortCuts::LoadPage(const TSettingsState&) {
    SetListBackground(ShortCuts, "ShortCuts", false);
}
void TPageShortCuts::SavePage(TSettingsState&) {}
void TPageShortCuts::PageShown() {}
void TPageShortCuts::PageHidden() {}

}  // namespace kestrine::settings
