// The statistics tree's model: a thin adapter over the page's table (FStatistics).
// Sections are the top rows, their rows below them, and under each drive row of
// section 7 that drive's six detail rows. Column 0 the label, column 1 the value.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include "settings/services/statistics.h"

namespace kestrine::settings {

class TStatisticsModel : public QAbstractItemModel {
  public:
    explicit TStatisticsModel(QObject* parent = nullptr);

    // Replaces the whole table (the build on the first visit).
    void SetTable(StatisticsTable table);
    // Runs RefreshStatistics on the table and tells the view what changed.
    void Refresh(const LanguageTable& texts, const StatFormats& formats, const LiveFacts& facts);
    const StatisticsTable& Table() const { return table_; }
    bool Built() const { return !table_.empty(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetColumnTitles(const QString& name, const QString& value);

  private:
    // The table entry a row's children come from; -1 for rows without children.
    int EntryOfChildren(const QModelIndex& parent) const;
    // The row itself: null for section rows.
    TStatItem* Item(const QModelIndex& index) const;

    mutable StatisticsTable table_;  // icons are looked up when a row is first painted
    QString titles_[2];
};

// The grid of a list: a line under each cell and one at its right.
void DrawGridLines(QPainter* painter, const QStyleOptionViewItem& option);

// Bold for rows with children (sections, drives) and for the selected row; grid lines.
class TStatisticsDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Two pixels more than the text needs, so that the grid line leaves underscores be.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace kestrine::settings
