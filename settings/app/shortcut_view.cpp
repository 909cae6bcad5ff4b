#include "settings/app/shortcut_view.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

#include "settings/app/file_list_view.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/shortcut_model.h"

namespace kestrine::settings {

TShortCutsView::TShortCutsView(QWidget* parent) : QTreeView(parent) {
    ApplyListLook(this);
    setIndentation(20);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
}

void TShortCutsView::ApplyColumns() {
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(100);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    // At least as wide as its title needs in the current font, which in some
    // languages is more than the built-in 150.
    for (int c : {1, 2}) {
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        h->resizeSection(c, std::max(150, h->sectionSizeHint(c)));
    }
}

void TShortCutsView::drawBranches(QPainter* painter, const QRect& rect,
                                  const QModelIndex& index) const {
    // An action row's indentation stays the list's background, selected or not, as the
    // blended selection leaves the rest of the row readable.
    if (index.parent().isValid()) {
        painter->fillRect(rect, palette().brush(QPalette::Base));
        return;
    }
    QTreeView::drawBranches(painter, rect, index);
}

void TShortCutsView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto* shortCuts = qobject_cast<const TShortCutsModel*>(index.model());
    const bool category = shortCuts != nullptr && shortCuts->IsCategory(index);
    if (!category) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A category row never shows as selected.
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QTreeView::drawRow(painter, plain, index);
    // Over the row less column 2 and one pixel at the bottom: grey (0xA0, 0xA0, 0xA4) to
    // white, the category text on it in bold black, 5 pixels in, vertically centred.
    const int right = header()->sectionViewportPosition(2);
    const QRect band(0, option.rect.top(), std::max(0, right), option.rect.height() - 1);
    FillHorizontalGradient(*painter, band, QColor(Qt::white), QColor(0xA0, 0xA0, 0xA4));
    painter->save();
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(band.adjusted(5, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(TShortCutsModel::CategoryTextRole).toString());
    painter->restore();
}

}  // namespace kestrine::settings
