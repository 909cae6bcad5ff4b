// Page 5, the statistics: the tree `Statistic`, built the first time the page is shown
// and refreshed twice a second while it is shown (TimerStat).
#pragma once

#include <QTimer>
#include <QTreeView>

#include "settings/app/page.h"
#include "settings/app/statistics_model.h"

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

    // BuildStatistics and RefreshStatistics as the page runs them.
    void BuildStatistics();
    void RefreshStatistics();

    TStatisticsModel& Model() { return model_; }

    QTreeView* Statistic;
    QTimer* TimerStat;

  private:
    void TimerStatTimer();
    StatFormats formats_;
    TStatisticsModel model_;
};

// The primary screen as the page shows it.
ScreenFacts PrimaryScreenFacts();

}  // namespace kestrine::settings
