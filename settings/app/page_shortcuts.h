// Page 3, the shortcuts: the tree `ShortCuts` of the actions by category, with the
// hot-key editor over the clicked cell. Shortcuts live in State().shortCuts; after a
// change the page calls host_.ApplyShortCuts().
#pragma once

#include <QTreeView>

#include "settings/app/page.h"

namespace kestrine::settings {

class TPageShortCuts : public TPage {
  public:
    TPageShortCuts(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;
    void PageShown() override;
    // Hides the shortcut editor.
    void PageHidden() override;

    QTreeView* ShortCuts;
};

}  // namespace kestrine::settings
