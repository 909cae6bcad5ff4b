#include "settings/app/page_wallpapers.h"

#include <QVBoxLayout>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

TPageWallpapers::TPageWallpapers(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsList"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    PanelWalls = new QWidget(this);
    PanelWalls->setObjectName(QStringLiteral("PanelWalls"));
    auto* panelLayout = new QVBoxLayout(PanelWalls);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Wallpapers = new QTreeView(PanelWalls);
    Wallpapers->setObjectName(QStringLiteral("Wallpapers"));
    Wallpapers->setRootIsDecorated(false);
    panelLayout->addWidget(Wallpapers);
    layout->addWidget(PanelWalls);
}

void TPageWallpapers::LoadPage(const TSettingsState&) {
    SetListBackground(Wallpapers, "Wallpapers", true);
}
void TPageWallpapers::SavePage(TSettingsState&) {}
void TPageWallpapers::PageShown() {}

int TPageWallpapers::SelectedRow() const {
    return -1;
}

void TPageWallpapers::AddFiles() {}
void TPageWallpapers::AddFolder() {}
void TPageWallpapers::MoveUp() {}
void TPageWallpapers::MoveDown() {}
void TPageWallpapers::DeleteRow() {}
void TPageWallpapers::DeleteMissing() {}
void TPageWallpapers::DeleteDuplicates() {}
void TPageWallpapers::Clear() {}

void TPageWallpapers::SetPreviewVisible(bool) {}
void TPageWallpapers::SetPreviewScaleMode(int) {}
void TPageWallpapers::SetPreviewAlign(int) {}
void TPageWallpapers::SetPreviewFilter(int) {}
void TPageWallpapers::SetPreviewBackground(int) {}
void TPageWallpapers::SetPreviewScale(double) {}
void TPageWallpapers::BackColorChanged(std::int32_t) {}

}  // namespace kestrine::settings
