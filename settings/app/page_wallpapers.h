// Page 1, the wallpaper list: the list `Wallpapers` over State().wallpapers in the
// panel `PanelWalls`, with the dockable preview panel `PanelPreview` at its right.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QSpinBox>
#include <QWidgetAction>
#include <cstdint>
#include <memory>

#include "settings/app/file_list_model.h"
#include "settings/app/file_list_view.h"
#include "settings/app/image_view.h"
#include "settings/app/page.h"
#include "settings/services/preview_loader.h"

namespace kestrine::settings {

class TPageWallpapers : public TPage {
  public:
    TPageWallpapers(TPageHost& host, QWidget* parent = nullptr);
    ~TPageWallpapers() override;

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
    // Appends rows for full file names and shows the page (both add commands end so).
    void AddRows(const std::vector<std::string>& fullNames);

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

    TFileListModel* Model() const { return model_; }
    // The generation of the picture the preview shows or waits for; 0 before any.
    std::uint64_t PreviewGeneration() const;

    QMainWindow* PanelWalls;
    TListView* Wallpapers;
    QDockWidget* PanelPreview;
    TImageView* Preview;
    QWidgetAction* MenuPreviewScale;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WallpapersChange();
    void WallpapersHeaderClick(int column);
    void ShowPicture(LoadedPicture picture);
    void FillPreviewMenu();
    void MenuPreviewPopup();
    void ApplyPanelPlacement(const TPanelPlacement& placement);
    TPanelPlacement PanelPlacement() const;

    TDesktopProbe probe_;
    TFileListModel* model_ = nullptr;
    QSpinBox* scaleSpin_ = nullptr;
    SortState sort_;
    std::unique_ptr<PreviewLoader> loader_;
    // The placement the state held at load; what a save gives back while nothing moved.
    TPanelPlacement loadedPlacement_;
    // Until the panel was on the screen its geometry is Qt's guess, not the user's.
    bool panelShown_ = false;
};

}  // namespace kestrine::settings
