// The shortcuts tree's view: category rows as bands of a grey-to-white gradient with
// their category text, never shown as selected; action rows as in the other lists.
#pragma once

#include <QTreeView>

namespace kestrine::settings {

class TShortCutsView : public QTreeView {
  public:
    explicit TShortCutsView(QWidget* parent = nullptr);
    // The column rules, once a model is set: 0 takes the width left over (at least 100),
    // 1 and 2 are 150 wide, or as wide as their titles need; none resizes by hand or
    // takes clicks.
    void ApplyColumns();

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

}  // namespace kestrine::settings
