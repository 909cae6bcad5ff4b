// Page 2, the untouchable applications: the list `Applications` over
// State().applications.
#pragma once

#include <QTreeView>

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

    QTreeView* Applications;
};

}  // namespace kestrine::settings
