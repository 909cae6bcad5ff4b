#include "settings/app/file_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>

namespace kestrine::settings {

void TListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const int columns = index.model() != nullptr ? index.model()->columnCount(index.parent()) : 0;
    if (selected && !(columns == 4 && index.column() == 0)) opt.font.setBold(true);
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    // Unselected cells without a colour of their own leave the list's background (and
    // its picture) showing through.
    const bool ownBackground = opt.backgroundBrush.style() != Qt::NoBrush;
    if (selected || ownBackground) {
        QColor background =
            ownBackground ? opt.backgroundBrush.color() : opt.palette.color(QPalette::Base);
        if (selected) {
            const QColor highlight = opt.palette.color(QPalette::Highlight);
            auto mix = [](int over, int under) {
                return (over * kSelectionBlend + under * (255 - kSelectionBlend)) / 255;
            };
            background = QColor(mix(highlight.red(), background.red()),
                                mix(highlight.green(), background.green()),
                                mix(highlight.blue(), background.blue()));
        }
        painter->fillRect(opt.rect, background);
    }
    opt.backgroundBrush = Qt::NoBrush;
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : nullptr;
    if (style != nullptr) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    } else {
        QStyledItemDelegate::paint(painter, opt, index);
    }
    painter->save();
    painter->setPen(opt.palette.color(QPalette::Midlight).darker(115));
    painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    painter->restore();
}

QSize TListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Text only, with room for the icon in the main column: asking the model for the icon
    // would examine a row that is only being measured, not painted.
    QStyleOptionViewItem opt(option);
    opt.text = index.data(Qt::DisplayRole).toString();
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (index.column() == 1) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = QSize(16, 16);
    }
    const QWidget* widget = opt.widget;
    const QStyle* style = widget != nullptr ? widget->style() : nullptr;
    const int width =
        style != nullptr
            ? style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width()
            : opt.fontMetrics.horizontalAdvance(opt.text) + 24;
    return {width, kRowHeight};
}

void ApplyListLook(QTreeView* view) {
    view->setItemDelegate(new TListItemDelegate(view));
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setIconSize(QSize(16, 16));
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    view->header()->setFixedHeight(TListItemDelegate::kRowHeight);
    QPalette p = view->palette();
    p.setColor(QPalette::Base, Qt::white);
    view->setPalette(p);
}

TListView::TListView(QWidget* parent) : QTreeView(parent) {
    ApplyListLook(this);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
}

void TListView::keyboardSearch(const QString& search) {
    // The search starts from the current row but always in the main column.
    const QModelIndex current = currentIndex();
    if (model() != nullptr && current.isValid() && current.column() != searchColumn_) {
        selectionModel()->setCurrentIndex(model()->index(current.row(), searchColumn_),
                                          QItemSelectionModel::NoUpdate);
    }
    QTreeView::keyboardSearch(search);
}

void TListView::SelectRow(int row) {
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex index = model()->index(row, searchColumn_);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolled to by its first column, so the list never moves sideways to show it.
    scrollTo(model()->index(row, 0));
}

int TListView::SelectedRow() const {
    if (selectionModel() == nullptr) return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace kestrine::settings
