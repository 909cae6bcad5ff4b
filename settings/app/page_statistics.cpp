#include "settings/app/page_statistics.h"

#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

#include "platform/system_info.h"
#include "settings/app/error_dialog.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/language_service.h"
#include "settings/services/system_facts.h"

namespace kestrine::settings {
namespace {

constexpr int kRefreshMs = 500;
constexpr int kNameMinimum = 200;
constexpr int kValueMinimum = 100;

std::string LocalDate() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

// The locale's long time format without the time zone it may add.
std::string LocalTime() {
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(QTime::currentTime(), format.trimmed()).toStdString();
}

NumberSeparators LocaleSeparators() {
    const QLocale locale = QLocale::system();
    NumberSeparators separators;
    auto ascii = [](const QString& text, char fallback) {
        return text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode())
                                                            : fallback;
    };
    separators.decimal = ascii(locale.decimalPoint(), '.');
    separators.thousands = ascii(locale.groupSeparator(), ',');
    return separators;
}

}  // namespace

ScreenFacts PrimaryScreenFacts() {
    ScreenFacts facts;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return facts;
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    facts.width = size.width();
    facts.height = size.height();
    facts.depth = screen->depth();
    facts.refreshRate = qRound(screen->refreshRate());
    return facts;
}

TPageStatistics::TPageStatistics(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageStatistic"), parent), model_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    Statistic = new QTreeView(this);
    Statistic->setObjectName(QStringLiteral("Statistic"));
    Statistic->setModel(&model_);
    Statistic->setItemDelegate(new TStatisticsDelegate(Statistic));
    Statistic->setRootIsDecorated(true);
    Statistic->setSelectionBehavior(QAbstractItemView::SelectRows);
    Statistic->setAllColumnsShowFocus(true);
    Statistic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Statistic->setUniformRowHeights(true);
    QPalette palette = Statistic->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    Statistic->setPalette(palette);
    QHeaderView* header = Statistic->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(kValueMinimum);
    QObject::connect(header, &QHeaderView::sectionResized, this,
                     [header](int index, int, int size) {
                         if (index == 0 && size < kNameMinimum) {
                             header->resizeSection(0, kNameMinimum);
                         }
                     });
    layout->addWidget(Statistic);

    TimerStat = new QTimer(this);
    TimerStat->setObjectName(QStringLiteral("TimerStat"));
    TimerStat->setInterval(kRefreshMs);
    QObject::connect(TimerStat, &QTimer::timeout, this, [this] { TimerStatTimer(); });
}

void TPageStatistics::LoadPage(const TSettingsState& state) {
    model_.SetColumnTitles(QText("StatColumnName"), QText("StatColumnValue"));
    const auto& widths = state.statisticColumns;
    for (int i = 0; i < 2 && i < static_cast<int>(widths.size()); ++i) {
        Statistic->header()->resizeSection(i, std::max(widths[static_cast<std::size_t>(i)],
                                                       i == 0 ? kNameMinimum : kValueMinimum));
    }
    SetListBackground(Statistic, "Statistic", true);
}

void TPageStatistics::SavePage(TSettingsState& state) {
    state.statisticColumns = {Statistic->header()->sectionSize(0),
                              Statistic->header()->sectionSize(1)};
}

void TPageStatistics::PageShown() {
    if (!model_.Built()) {
        BuildStatistics();
        Statistic->expandAll();
    }
    const QModelIndex current = Statistic->currentIndex();
    if (current.isValid()) {
        SelectNode(Statistic, current);
    } else {
        SelectNode(Statistic, NodeByIndex(Statistic, 0));
    }
    TimerStat->start();
}

void TPageStatistics::PageHidden() {
    TimerStat->stop();
}

void TPageStatistics::BuildStatistics() {
    formats_ = StatFormatsFrom(Languages(), LocaleSeparators());
    const StaticFacts facts = CollectStaticFacts(PrimaryScreenFacts());
    model_.SetTable(
        settings::BuildStatistics(Languages(), formats_, facts, platform::StandardFolderPath));
    RefreshStatistics();
}

void TPageStatistics::RefreshStatistics() {
    const auto files = static_cast<std::int64_t>(host_.State().wallpapers.size());
    model_.Refresh(
        Languages(), formats_,
        CollectLiveFacts(host_.Access(), host_.Engine(), files, LocalDate(), LocalTime()));
}

void TPageStatistics::TimerStatTimer() {
    Guarded([this] { RefreshStatistics(); });
}

}  // namespace kestrine::settings
