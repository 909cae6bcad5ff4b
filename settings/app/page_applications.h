// Page 2, the untouchable applications: the list `Applications` over
// State().applications, with the wallpaper list's rows and operations but no preview,
// sorting or clean-ups.
#pragma once

#include <QLabel>

#include "settings/app/file_list_model.h"
#include "settings/app/file_list_view.h"
#include "settings/app/page.h"

namespace kestrine::settings {

class TPageApplications : public TPage {
  public:
    TPageApplications(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;
    void PageShown() override;

    // The selected row of State().applications, -1 for none.
    int SelectedRow() const;

    // The list commands (ActAppsAdd ... ActAppsClear).
    void AddApplications();
    void MoveUp();
    void MoveDown();
    void DeleteRow();
    void Clear();

    TFileListModel* Model() const { return model_; }

    TListView* Applications;
    // Under the list, only where the desktop does not tell which application is in front.
    QLabel* ForegroundNotTold = nullptr;

  private:
    TDesktopProbe probe_;
    TFileListModel* model_ = nullptr;
};

}  // namespace kestrine::settings
