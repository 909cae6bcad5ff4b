// Page 3, the shortcuts: the tree `ShortCuts` of the actions by category, with the
// hot-key editor `FHotKey` over the clicked cell. Shortcuts live in State().shortCuts;
// a key taken is given to the actions at once.
#pragma once

#include <memory>

#include "settings/app/hot_key_edit.h"
#include "settings/app/page.h"
#include "settings/app/shortcut_model.h"
#include "settings/app/shortcut_view.h"

namespace kestrine::settings {

class TPageShortCuts : public TPage {
  public:
    TPageShortCuts(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;
    void PageShown() override;
    // Hides the shortcut editor.
    void PageHidden() override;

    // A click into a cell: the editor goes over an action's key cell, else it hides.
    void ShortCutsColumnClick(const QModelIndex& index);
    TShortCutsModel* Model() const { return model_.get(); }

    TShortCutsView* ShortCuts;
    THotKeyEx* FHotKey;
    int FEditColumn = 0;

  private:
    void FHotKeyChange();
    void Attach(bool on);

    std::unique_ptr<TShortCutsModel> model_;
    QMetaObject::Connection change_;
};

}  // namespace kestrine::settings
