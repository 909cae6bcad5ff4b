#include "settings/app/file_list_model.h"

#include <QLocale>

#include "platform/drives.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"

namespace kestrine::settings {
namespace {

// The user's thousands separator, as the size column groups digits with it.
NumberSeparators UserSeparators() {
    const QLocale locale;
    NumberSeparators separators;
    const QString group = locale.groupSeparator();
    const QString decimal = locale.decimalPoint();
    if (group.size() == 1 && group[0].unicode() < 0x80) separators.thousands = group[0].toLatin1();
    if (decimal.size() == 1 && decimal[0].unicode() < 0x80) {
        separators.decimal = decimal[0].toLatin1();
    }
    return separators;
}

}  // namespace

QString FileSizeCellText(std::int64_t size) {
    const std::string text = FileSizeText(true, size, UserSeparators());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int TDesktopProbe::SystemIconIndex(const std::string& fullName) {
    return settings::SystemIconIndex(fullName);
}

QStringList FileListTitles() {
    QStringList titles;
    for (const char* key : {"ColumnNumber", "ColumnName", "ColumnPath", "ColumnSize"}) {
        titles << QText(key, DesignTexts().LanguageText(key));
    }
    return titles;
}

TFileListModel::TFileListModel(Kind kind, std::vector<TFileInfo>& rows, TFormatExts* formatExts,
                               FileProbe& probe, IconOf iconOf, QObject* parent)
    : QAbstractTableModel(parent),
      kind_(kind),
      rows_(rows),
      formatExts_(formatExts),
      probe_(probe),
      iconOf_(std::move(iconOf)) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

TFileInfo& TFileListModel::Examined(int row) const {
    TFileInfo& info = rows_[static_cast<std::size_t>(row)];
    if (kind_ == Kind::Wallpapers && formatExts_ != nullptr) {
        ExamineWallpaper(info, *formatExts_, probe_);
    } else {
        ExamineApplication(info, probe_);
    }
    return info;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int column = index.column();
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole: {
            const std::string text = FileRowText(rows_, row, column, UserSeparators());
            return column == kColumnNumber || column == kColumnSize
                       ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                       : FromFileBytes(text);
        }
        case Qt::DecorationRole:
            // The first request for the icon is the row's first painting.
            if (column != kColumnName) return {};
            return iconOf_ ? iconOf_(ShownIcon(Examined(index.row()))) : QIcon();
        case Qt::TextAlignmentRole:
            if (column == kColumnNumber || column == kColumnSize) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (column == kColumnNumber && numberBrush_.style() != Qt::NoBrush) return numberBrush_;
            return {};
        case Qt::ToolTipRole:
            if (column != kColumnName && column != kColumnPath) return {};
            return PlainToolTip(FromFileBytes(rows_[row].FullName()));
        default:
            return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 4) return {};
    if (role == Qt::DisplayRole) return section < titles_.size() ? titles_[section] : QString();
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(
            (section == kColumnNumber || section == kColumnSize ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    }
    return {};
}

void TFileListModel::SetTitles(const QStringList& titles) {
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

void TFileListModel::SetNumberColumnBrush(const QBrush& brush) {
    numberBrush_ = brush;
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void TFileListModel::Append(const std::vector<std::string>& fullNames) {
    if (fullNames.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(fullNames.size()) - 1);
    for (const auto& name : fullNames) rows_.push_back(TFileInfo::FromFullName(name));
    endInsertRows();
    // Every number may have gained a digit.
    emit dataChanged(index(0, 0), index(first - 1 < 0 ? 0 : first - 1, 0));
}

std::size_t TFileListModel::MoveUp(std::size_t row) {
    if (row == 0 || row >= rows_.size()) return row;
    const int r = static_cast<int>(row);
    beginMoveRows({}, r, r, {}, r - 1);
    const std::size_t moved = MoveRowUp(rows_, row);
    endMoveRows();
    emit dataChanged(index(r - 1, 0), index(r, 0));
    return moved;
}

std::size_t TFileListModel::MoveDown(std::size_t row) {
    if (row + 1 >= rows_.size()) return row;
    const int r = static_cast<int>(row);
    beginMoveRows({}, r, r, {}, r + 2);
    const std::size_t moved = MoveRowDown(rows_, row);
    endMoveRows();
    emit dataChanged(index(r, 0), index(r + 1, 0));
    return moved;
}

std::optional<std::size_t> TFileListModel::Delete(std::size_t row) {
    if (row >= rows_.size()) return std::nullopt;
    const int r = static_cast<int>(row);
    beginRemoveRows({}, r, r);
    const auto next = DeleteRow(rows_, row);
    endRemoveRows();
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    return next;
}

std::size_t TFileListModel::DeleteMissing() {
    beginResetModel();
    const std::size_t removed = DeleteMissingRows(rows_, probe_);
    endResetModel();
    return removed;
}

void TFileListModel::DeleteDuplicates() {
    beginResetModel();
    const std::vector<platform::MountEntry> mounts = platform::CurrentMounts();
    DeleteDuplicateRows(rows_, [&mounts](const std::string& absoluteName) {
        return platform::FoldsCase(platform::FileSystemTypeOf(mounts, absoluteName));
    });
    endResetModel();
}

void TFileListModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void TFileListModel::Sort(const SortState& state) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<std::size_t> order = SortedOrder(rows_, state);
    std::vector<int> newRow(order.size());
    std::vector<TFileInfo> sorted;
    sorted.reserve(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        newRow[order[n]] = static_cast<int>(n);
        sorted.push_back(std::move(rows_[order[n]]));
    }
    rows_ = std::move(sorted);
    // The selection follows its row through the sort.
    for (const QModelIndex& i : persistentIndexList()) {
        changePersistentIndex(i, index(newRow[static_cast<std::size_t>(i.row())], i.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileListModel::Reset() {
    beginResetModel();
    endResetModel();
}

}  // namespace kestrine::settings
