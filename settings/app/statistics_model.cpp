/*
 * Presents a statistics table as a tree, three levels deep under the drives and two elsewhere, and
 * paints its cells with grid lines. The table holds the section entries first and the drives'
 * detail entries after them. An index carries no pointer, only a number that says which entry its
 * row belongs to: index() writes it, and parent(), EntryOfChildren() and Item() decode it, so the
 * four must change together. SetTable() fills the tree and Refresh() then updates it in place,
 * which leaves the view's indexes usable. The delegate asks the model for children to decide what
 * is bold.
 */
#include "settings/app/statistics_model.h"

#include <QPainter>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {
namespace {

// internalId: 0 for a section row, section + 1 for its rows, kDriveBase + d for drive d's.
constexpr quintptr kDriveBase = 1000;
constexpr std::int32_t kNoIcon = -2;  // looked up, none found

}  // namespace

TStatisticsModel::TStatisticsModel(QObject* parent) : QAbstractItemModel(parent) {}

void TStatisticsModel::SetTable(StatisticsTable table) {
    // The reset invalidates every index handed out before, so views start afresh; Refresh avoids
    // this by reporting single rows.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

void TStatisticsModel::Refresh(const LanguageTable& texts, const StatFormats& formats,
                               const LiveFacts& facts) {
    // An empty table has no process entry to look at, so a refresh before SetTable does nothing.
    if (!Built()) return;
    const QModelIndex processes = index(kStatProcesses, 0);
    const int before = static_cast<int>(table_[kStatProcesses].Items.size());
    // Without a process list in the facts the count stays as it is and neither branch below runs.
    const int after = facts.processes ? static_cast<int>(facts.processes->size()) : before;
    // The row count changes first, at the end of the section, so that the rows the
    // view already has keep their texts until the refresh rewrites them.
    auto& rows = table_[kStatProcesses].Items;
    // Going from 5 processes to 8 announces new rows 5 to 7; going from 8 to 5 announces the
    // removal of the same rows. The vector must be resized between the begin and end calls, since
    // Qt lets views ask for the row count as soon as the end call is made.
    if (after > before) {
        beginInsertRows(processes, before, after - 1);
        rows.resize(static_cast<std::size_t>(after));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(processes, after, before - 1);
        rows.resize(static_cast<std::size_t>(after));
        endRemoveRows();
    }
    const RefreshResult result = RefreshStatistics(table_, texts, formats, facts);
    for (const StatRowChange& change : result.changed) {
        // The section's own index is built first, as the parent that gives the changed row its id.
        // The signal spans both columns, whichever of the two texts changed.
        const QModelIndex first = index(change.row, 0, index(change.section, 0));
        emit dataChanged(first, first.siblingAtColumn(1));
    }
}

int TStatisticsModel::EntryOfChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return -1;
    // A section's row number is also its entry number in the table.
    if (parent.internalId() == 0) return parent.row();
    if (parent.internalId() == static_cast<quintptr>(kStatDrives) + 1) {
        // Row d of the drives section owns entry kStatSectionCount + d. A drive row without such
        // an entry counts as having no children.
        const auto entry =
            static_cast<std::size_t>(kStatSectionCount) + static_cast<std::size_t>(parent.row());
        if (entry < table_.size()) return static_cast<int>(entry);
    }
    return -1;
}

TStatItem* TStatisticsModel::Item(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return nullptr;
    const quintptr id = index.internalId();
    // Drive ids must be tested first, because any nonzero id would pass for a section's. With
    // kDriveBase at 1000, id 1002 means the third drive's entry, kStatSectionCount + 2, while id 3
    // means section 2.
    const std::size_t entry = id >= kDriveBase
                                  ? static_cast<std::size_t>(kStatSectionCount) + (id - kDriveBase)
                                  : static_cast<std::size_t>(id - 1);
    if (entry >= table_.size()) return nullptr;
    auto& items = table_[entry].Items;
    const auto row = static_cast<std::size_t>(index.row());
    // The pointer goes into the entry's vector, so it holds only until the rows are next resized
    // or the table is replaced.
    return row < items.size() ? &items[row] : nullptr;
}

QModelIndex TStatisticsModel::index(int row, int column, const QModelIndex& parent) const {
    // The rowCount test also refuses a parent in column 1, which has no rows.
    if (row < 0 || column < 0 || column > 1 || row >= rowCount(parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, quintptr{0});
    if (parent.internalId() == 0) {
        return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
    }
    // Only a drive row gets this far, since rowCount gives 0 for the other rows below a section.
    // Its row number becomes the drive number in the id.
    return createIndex(row, column, kDriveBase + static_cast<quintptr>(parent.row()));
}

QModelIndex TStatisticsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    const quintptr id = child.internalId();
    if (id >= kDriveBase) {
        // The parent of a detail row is drive row d in the drives section, so it must carry that
        // section's id, exactly as index() would have made it; otherwise Qt would take the two for
        // different rows.
        return createIndex(static_cast<int>(id - kDriveBase), 0,
                           static_cast<quintptr>(kStatDrives) + 1);
    }
    return createIndex(static_cast<int>(id - 1), 0, quintptr{0});
}

int TStatisticsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        // The entries past the sections belong to drives and must not appear as top rows.
        return static_cast<int>(std::min<std::size_t>(table_.size(), kStatSectionCount));
    }
    // Children hang from column 0 alone, the usual rule for Qt tree models.
    if (parent.column() != 0) return 0;
    const int entry = EntryOfChildren(parent);
    return entry < 0 ? 0 : static_cast<int>(table_[static_cast<std::size_t>(entry)].Items.size());
}

int TStatisticsModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant TStatisticsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Values name paths, environments and processes: the tool tip shows them escaped.
    if (role == Qt::ToolTipRole) return PlainToolTip(data(index, Qt::DisplayRole).toString());
    if (role == Qt::DisplayRole) {
        if (index.internalId() == 0) {
            // A section has a name but no value, so its second cell is an empty text.
            if (index.column() != 0) return QString();
            return QString::fromStdString(table_[static_cast<std::size_t>(index.row())].Name);
        }
        const TStatItem* item = Item(index);
        if (!item) return {};
        // Drive rows show their display name alone.
        if (index.column() == 1 && index.internalId() == static_cast<quintptr>(kStatDrives) + 1) {
            return QString();
        }
        return QString::fromStdString(index.column() == 0 ? item->Name : item->Value);
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        const quintptr id = index.internalId();
        // Only rows of the system directories and the processes have icons; their value is what
        // the icon is looked up by.
        if (id != static_cast<quintptr>(kStatSysDirs) + 1 &&
            id != static_cast<quintptr>(kStatProcesses) + 1) {
            return {};
        }
        TStatItem* item = Item(index);
        if (!item) return {};
        // -1 means not looked up yet. The outcome is stored either way, a failure as kNoIcon, so
        // that repaints don't repeat the search. This write from a const method is why the table
        // is mutable.
        if (item->ImageIndex == -1) {
            const int found = SystemIconIndex(item->Value);
            item->ImageIndex = found >= 0 ? found : kNoIcon;
        }
        if (item->ImageIndex < 0) return {};
        return SystemImages().Icon(item->ImageIndex);
    }
    return {};
}

QVariant TStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section check also keeps the access to the two titles in bounds.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1) {
        return {};
    }
    return titles_[section];
}

void TStatisticsModel::SetColumnTitles(const QString& name, const QString& value) {
    titles_[0] = name;
    titles_[1] = value;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void TStatisticsDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Column 0 has to be asked even for the value cell: rowCount gives 0 for a column 1 index, so
    // the value would otherwise never turn bold with its label.
    const QModelIndex first = index.siblingAtColumn(0);
    if ((option->state & QStyle::State_Selected) || first.model()->hasChildren(first)) {
        option->font.setBold(true);
    }
}

QSize TStatisticsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2);
}

void TStatisticsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The grid is drawn after the cell, so the cell's background and selection can't cover it.
    QStyledItemDelegate::paint(painter, option, index);
    DrawGridLines(painter, option);
}

void DrawGridLines(QPainter* painter, const QStyleOptionViewItem& option) {
    // The painter is shared with the cells drawn next, so the pen is put back afterwards. Both
    // lines lie inside the cell, on its last row and column of pixels.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

}  // namespace kestrine::settings
