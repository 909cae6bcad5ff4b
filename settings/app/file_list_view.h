// The look and feel the three lists of the settings window share: rows 20 pixels high,
// grid lines, a blended selection without a focus frame, the selected row in bold,
// and the incremental search by typing over the main column.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

namespace kestrine::settings {

// Paints one cell: text of the selected row bold, except the number column of a list
// with four columns; the selection blended into the background; grid lines.
class TListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 20;
    // How much of the selection colour shows over the background, of 255.
    static constexpr int kSelectionBlend = 150;
};

// What every list of the window shares: the delegate, single full-row selection, a
// fixed header of the rows' height, a white background.
void ApplyListLook(QTreeView* view);

class TListView : public QTreeView {
    Q_OBJECT

  public:
    explicit TListView(QWidget* parent = nullptr);

    // The column that incremental search looks at.
    void SetSearchColumn(int column) { searchColumn_ = column; }
    void keyboardSearch(const QString& search) override;

    // Selects the row, makes it the current one and scrolls it into view.
    void SelectRow(int row);
    // The selected row; -1 when none.
    int SelectedRow() const;

  private:
    int searchColumn_ = 1;
};

}  // namespace kestrine::settings
