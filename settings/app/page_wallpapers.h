// Page 1, the wallpaper list: the list `Wallpapers` over State().wallpapers in the
// panel `PanelWalls`, with the dockable preview panel `PanelPreview`.
#pragma once

#include <QTreeView>
#include <cstdint>

#include "settings/app/page.h"

namespace kestrine::settings {

class TPageWallpapers : public TPage {
  public:
    TPageWallpapers(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;
    void PageShown() override;

    // The selected row of State().wallpapers, -1 for none.
    int SelectedRow() const;

    // The list commands (ActWallsAddFiles ... ActWallsClear).
    void AddFiles();
    void AddFolder();
    void MoveUp();
    void MoveDown();
    void DeleteRow();
    void DeleteMissing();
    void DeleteDuplicates();
    void Clear();

    // The preview: visible exactly while ActPreview is checked and this page is shown.
    void SetPreviewVisible(bool visible);
    // The preview actions' tags: scale mode 0..3, alignment 0..2, filter 0..6,
    // background 0 normal, 1 the BackColor colour, 2 checker board.
    void SetPreviewScaleMode(int mode);
    void SetPreviewAlign(int align);
    void SetPreviewFilter(int filter);
    void SetPreviewBackground(int background);
    // The preview's free scale (1.0 = 100 %).
    void SetPreviewScale(double scale);
    // A colour picked in the BackColor box; shown at once while the background is "colour".
    void BackColorChanged(std::int32_t value);

    QWidget* PanelWalls;
    QTreeView* Wallpapers;
};

}  // namespace kestrine::settings
