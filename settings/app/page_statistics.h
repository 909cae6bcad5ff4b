// Page 5, the statistics: the tree `Statistic`, built the first time the page is shown
// and refreshed twice a second while it is shown (TimerStat).
#pragma once

#include <QTreeView>

#include "settings/app/page.h"

namespace kestrine::settings {

class TPageStatistics : public TPage {
  public:
    TPageStatistics(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;
    // Builds the statistics on the first visit, then runs TimerStat.
    void PageShown() override;
    // Stops TimerStat.
    void PageHidden() override;

    QTreeView* Statistic;
};

}  // namespace kestrine::settings
