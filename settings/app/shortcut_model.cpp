#include "settings/app/shortcut_model.h"

namespace kestrine::settings {
namespace {

// Internal id of a category row; action rows carry their category's index + 1.
constexpr quintptr kCategoryRow = 0;

}  // namespace

TShortCutsModel::TShortCutsModel(QStringList captions, const QStringList& categories,
                                 std::span<TActionShortCuts> keys, QObject* parent)
    : QAbstractItemModel(parent), captions_(std::move(captions)), keys_(keys) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(categories.size()));
    for (const QString& c : categories) texts.push_back(c.toStdString());
    categories_ = BuildShortCutCategories(texts);
    for (const ShortCutCategory& c : categories_) {
        categoryTexts_.push_back(categories[static_cast<qsizetype>(c.firstAction)]);
    }
}

QModelIndex TShortCutsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 3) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(categories_.size())) return {};
        return createIndex(row, column, kCategoryRow);
    }
    if (parent.internalId() != kCategoryRow || parent.column() != 0) return {};
    const auto& category = categories_[static_cast<std::size_t>(parent.row())];
    if (row >= static_cast<int>(category.actionCount)) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TShortCutsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kCategoryRow) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kCategoryRow);
}

int TShortCutsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(categories_.size());
    if (parent.internalId() != kCategoryRow || parent.column() != 0) return 0;
    return static_cast<int>(categories_[static_cast<std::size_t>(parent.row())].actionCount);
}

int TShortCutsModel::columnCount(const QModelIndex&) const {
    return 3;
}

bool TShortCutsModel::IsCategory(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == kCategoryRow;
}

int TShortCutsModel::ActionOf(const QModelIndex& index) const {
    if (!index.isValid() || IsCategory(index)) return -1;
    const auto category = static_cast<std::size_t>(index.internalId() - 1);
    return static_cast<int>(
        ActionOfNode(categories_, category, static_cast<std::size_t>(index.row())));
}

QModelIndex TShortCutsModel::IndexOfAction(int action, int column) const {
    std::size_t first = 0;
    for (std::size_t c = 0; c < categories_.size(); ++c) {
        const std::size_t count = categories_[c].actionCount;
        if (static_cast<std::size_t>(action) < first + count) {
            return index(static_cast<int>(static_cast<std::size_t>(action) - first), column,
                         index(static_cast<int>(c), 0));
        }
        first += count;
    }
    return {};
}

QVariant TShortCutsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (IsCategory(index)) {
        if (role == CategoryTextRole) return categoryTexts_[index.row()];
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    const int action = ActionOf(index);
    if (action < 0 || static_cast<std::size_t>(action) >= keys_.size()) return {};
    if (index.column() == kShortCutColumnAction) {
        return action < captions_.size() ? captions_[action] : QString();
    }
    return QString::fromStdString(
        ShortCutCellText(keys_[static_cast<std::size_t>(action)], index.column()));
}

QVariant TShortCutsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 3) {
        return {};
    }
    return section < titles_.size() ? titles_[section] : QString();
}

Qt::ItemFlags TShortCutsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return IsCategory(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TShortCutsModel::SetTitles(const QStringList& titles) {
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

ShortCutEdit TShortCutsModel::Take(int action, int column, std::uint16_t value) {
    const ShortCutEdit edit = TakeShortCut(keys_, static_cast<std::size_t>(action), column, value);
    if (edit.outcome == ShortCutEdit::Outcome::Assigned) {
        const QModelIndex cell = IndexOfAction(action, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return edit;
}

}  // namespace kestrine::settings
