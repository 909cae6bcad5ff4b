// The shortcuts tree as an item model: one row per category, holding one row per action
// of the category, in the order of the action table. Texts come from services; the
// keys themselves live in the settings state.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <span>
#include <vector>

#include "settings/services/settings_state.h"
#include "settings/services/shortcut_tree.h"

namespace kestrine::settings {

class TShortCutsModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    // The category text a category row shows in its band (its own cells are empty).
    static constexpr int CategoryTextRole = Qt::UserRole + 1;

    // `captions` and `categories` hold one text per action; `keys` outlives the model.
    TShortCutsModel(QStringList captions, const QStringList& categories,
                    std::span<TActionShortCuts> keys, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A category row can be the current row but is never selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetTitles(const QStringList& titles);

    bool IsCategory(const QModelIndex& index) const;
    // The action of an action row; -1 for a category row or an invalid index.
    int ActionOf(const QModelIndex& index) const;
    // The cell of an action's key column.
    QModelIndex IndexOfAction(int action, int column) const;
    const QString& Caption(int action) const { return captions_[action]; }

    // The rule of the page: the key goes to the cell's action unless another holds it.
    ShortCutEdit Take(int action, int column, std::uint16_t value);

  private:
    QStringList captions_;
    QStringList categoryTexts_;
    std::vector<ShortCutCategory> categories_;
    std::span<TActionShortCuts> keys_;
    QStringList titles_;
};

}  // namespace kestrine::settings
