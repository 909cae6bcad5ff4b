#include "settings/app/page_shortcuts.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "settings/app/qt_helpers.h"
#include "settings/services/action_table.h"
#include "settings/services/language_service.h"

namespace kestrine::settings {

TPageShortCuts::TPageShortCuts(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsShortCuts"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    ShortCuts = new TShortCutsView(this);
    ShortCuts->setObjectName(QStringLiteral("ShortCuts"));
    layout->addWidget(ShortCuts);
    FHotKey = new THotKeyEx(ShortCuts->viewport());
    FHotKey->setObjectName(QStringLiteral("FHotKey"));
    FHotKey->hide();
    connect(ShortCuts, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { ShortCutsColumnClick(index); });
}

void TPageShortCuts::LoadPage(const TSettingsState&) {
    SetListBackground(ShortCuts, "ShortCuts", false);
    QStringList captions;
    QStringList categories;
    for (int i = 0; i < kActionCount; ++i) {
        captions << host_.Action(static_cast<ActionId>(i))->text();
        categories << FromCp1251(host_.CategoryText(i));
    }
    model_ =
        std::make_unique<TShortCutsModel>(captions, categories, std::span(host_.State().shortCuts));
    // No fallback: a missing key leaves its title empty.
    model_->SetTitles(
        {QText("ColumnAction"), QText("ColumnFirstShortCut"), QText("ColumnSecondShortCut")});
    ShortCuts->setModel(model_.get());
    ShortCuts->expandAll();
    ShortCuts->ApplyColumns();
}

void TPageShortCuts::SavePage(TSettingsState&) {}

void TPageShortCuts::PageShown() {
    if (ShortCuts->currentIndex().isValid() || model_ == nullptr || model_->rowCount() == 0) {
        return;
    }
    SelectNode(ShortCuts, model_->index(0, 0));
}

void TPageShortCuts::PageHidden() {
    FHotKey->hide();
}

void TPageShortCuts::Attach(bool on) {
    QObject::disconnect(change_);
    if (on) change_ = connect(FHotKey, &THotKeyEx::changed, this, [this] { FHotKeyChange(); });
}

void TPageShortCuts::ShortCutsColumnClick(const QModelIndex& clicked) {
    FEditColumn = clicked.column();
    Attach(false);
    const QModelIndex row = ShortCuts->currentIndex();
    if (model_ == nullptr || !row.isValid() || model_->IsCategory(row) || FEditColumn == 0) {
        FHotKey->hide();
        return;
    }
    const QModelIndex cell = row.siblingAtColumn(FEditColumn);
    FHotKey->setGeometry(ShortCuts->visualRect(cell));
    const auto value = ShortCutOfCell(
        host_.State().shortCuts[static_cast<std::size_t>(model_->ActionOf(row))], FEditColumn);
    if (value) FHotKey->SetShortCutQuietly(*value);
    Attach(true);
    FHotKey->show();
    FHotKey->setFocus();
}

void TPageShortCuts::FHotKeyChange() {
    const QModelIndex row = ShortCuts->currentIndex();
    const std::uint16_t value = FHotKey->GetShortCut();
    // A shortcut cannot be removed here.
    if (!row.isValid() || value == 0) return;
    const int action = model_->ActionOf(row);
    if (action < 0) return;
    const ShortCutEdit edit = model_->Take(action, FEditColumn, value);
    if (edit.outcome == ShortCutEdit::Outcome::Refused) {
        const std::string owner = ToCp1251(model_->Caption(static_cast<int>(edit.owner)));
        host_.SetStatusText(FromCp1251(
            ShortCutConflictText(LanguageText("ShortCutAlreadyAssigned"), value, owner)));
        FHotKey->SetShortCutQuietly(0);
        return;
    }
    if (edit.outcome == ShortCutEdit::Outcome::Assigned) host_.ApplyShortCuts();
}

}  // namespace kestrine::settings
