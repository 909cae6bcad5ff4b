#include "settings/app/dlg_theme.h"

#include <QButtonGroup>

#include "settings/app/translate_form.h"
#include "settings/app/view_theme.h"
#include "settings/services/dialog_settings.h"
#include "settings/services/program_settings.h"
#include "settings/services/view_settings.h"

namespace kestrine::settings {

TDlgTBXView::TDlgTBXView(QWidget* owner)
    : TCommonForm(owner, QStringLiteral("TDlgTBXView"), BorderKind::Dialog) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(300, 350);

    GroupThemes = new QGroupBox(this);
    GroupThemes->setObjectName(QStringLiteral("GroupThemes"));
    GroupThemes->setGeometry(8, 6, 284, 180);
    Themes = new QListWidget(GroupThemes);
    Themes->setObjectName(QStringLiteral("Themes"));
    Themes->setGeometry(10, 22, 264, 148);
    for (const std::string& name : SortedThemeNames(RegisteredThemes())) {
        Themes->addItem(QString::fromStdString(name));
    }

    FlatMenuStyle = new QGroupBox(this);
    FlatMenuStyle->setObjectName(QStringLiteral("FlatMenuStyle"));
    FlatMenuStyle->setGeometry(8, 192, 284, 92);
    auto* items = new QButtonGroup(this);
    auto radio = [&](QRadioButton*& button, const QString& name, int index) {
        button = new QRadioButton(FlatMenuStyle);
        button->setObjectName(name);
        button->setGeometry(12, 20 + 22 * index, 260, 20);
        items->addButton(button, index);
    };
    radio(FlatMenuAuto, QStringLiteral("FlatMenuAuto"), 0);
    radio(FlatMenuAlways, QStringLiteral("FlatMenuAlways"), 1);
    radio(FlatMenuNever, QStringLiteral("FlatMenuNever"), 2);

    EnableXPStyles = new QCheckBox(this);
    EnableXPStyles->setObjectName(QStringLiteral("EnableXPStyles"));
    EnableXPStyles->setGeometry(10, 290, 282, 20);

    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(110, 318, 88, 25);
    OK->setDefault(true);
    QObject::connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(204, 318, 88, 25);
    QObject::connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateDialog(this, "DlgView");

    const SettingAccess& store = ProgramSettings();
    const TViewSettings stored = ReadViewSettings(store);
    EnableXPStyles->setChecked(stored.enableXPStyles);
    items->button(settings::FlatMenuItem(stored.flatMenuStyles))->setChecked(true);
    const std::vector<std::string> names = SortedThemeNames(RegisteredThemes());
    const std::string theme =
        store.ReadSettingString(schema::kViewSubkey, kCurrentThemeValue, kFallbackTheme);
    Themes->setCurrentRow(ThemeRow(names, theme));
    MarkSelectedRow();

    QObject::connect(Themes, &QListWidget::currentRowChanged, this, [this] { MarkSelectedRow(); });
    // A click makes its row current before it selects it: the look follows the selection.
    QObject::connect(Themes, &QListWidget::itemSelectionChanged, this, [this] { Preview(); });
    QObject::connect(items, &QButtonGroup::idClicked, this, [this] { Preview(); });
    QObject::connect(EnableXPStyles, &QCheckBox::clicked, this, [this] { Preview(); });
}

TDlgTBXView::~TDlgTBXView() {
    // The list clears its selection as it goes: no look for a half-destroyed dialog.
    QObject::disconnect(Themes, nullptr, this, nullptr);
}

int TDlgTBXView::FlatMenuItem() const {
    if (FlatMenuAlways->isChecked()) return 1;
    if (FlatMenuNever->isChecked()) return 2;
    return 0;
}

QString TDlgTBXView::SelectedTheme() const {
    const QListWidgetItem* item = Themes->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TDlgTBXView::MarkSelectedRow() {
    for (int i = 0; i < Themes->count(); ++i) {
        QFont font = Themes->item(i)->font();
        font.setBold(i == Themes->currentRow());
        Themes->item(i)->setFont(font);
    }
}

void TDlgTBXView::Preview() {
    const QString theme = SelectedTheme();
    ApplyLook(EnableXPStyles->isChecked(), FlatMenuModeOf(FlatMenuItem()),
              theme.isEmpty() ? QString::fromLatin1(kFallbackTheme.data(),
                                                    static_cast<qsizetype>(kFallbackTheme.size()))
                              : theme);
}

bool TDlgTBXView::Execute() {
    if (exec() != QDialog::Accepted) return false;
    StoreViewChoice(ProgramSettings(), EnableXPStyles->isChecked(), FlatMenuItem(),
                    SelectedTheme().toStdString());
    return true;
}

void RunThemeDialog(QWidget* owner) {
    {
        TDlgTBXView dialog(owner);
        dialog.Execute();
    }
    ApplyViewSettings();
}

}  // namespace kestrine::settings
