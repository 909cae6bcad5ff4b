#include "settings/app/dlg_languages.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "common/settings_schema.h"
#include "languages/default_language.h"
#include "settings/app/mail_handover.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/statistics_model.h"
#include "settings/app/translate_form.h"
#include "settings/services/error_report.h"
#include "settings/services/language_choice.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {
namespace {

const QColor kLinkBlue(0, 0, 255);
const QColor kLinkRed(255, 0, 0);
const QColor kLinkPurple(128, 0, 128);

// Starts from the label's own font and changes only the weight, so family and size stay as
// inherited.
QLabel* BoldLabel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Grid lines between the cells.
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Two extra pixels of height for each cell: a hint of 20 becomes 22, and the width is
        // unchanged.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell is painted first, because its background would otherwise cover the grid lines.
        QStyledItemDelegate::paint(painter, option, index);
        DrawGridLines(painter, option);
    }
};

}  // namespace

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
    ShowPlainText(this);
    setCursor(Qt::PointingHandCursor);
    Style(kLinkBlue, false);
}

QColor TLinkLabel::Colour() const {
    // Reads back what Style last put into the palette; WindowText is the role a QLabel draws its
    // text with.
    return palette().color(QPalette::WindowText);
}

// Works on copies of the palette and font, so that only the text colour and the underline change.
void TLinkLabel::Style(const QColor& colour, bool underline) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void TLinkLabel::SetAddress(const QString& address) {
    setText(address);
    // The label is placed by move() and not by a layout, so it has to take the size of its new
    // text itself. That size is also the area that reacts to clicks.
    adjustSize();
    // The visited state belongs to the address, not to the label: choosing another row starts blue
    // again.
    visited_ = false;
    Style(kLinkBlue, false);
    // A file without the translator's address has no link to show.
    setVisible(!address.isEmpty());
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    Style(kLinkRed, true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
    // After a click the label is purple and underlined; leaving removes the underline and keeps
    // the purple, and entering again turns it red.
    Style(visited_ ? kLinkPurple : kLinkBlue, false);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left button released inside the label counts, so a press can be called off by
    // dragging away before letting go.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) ||
        text().isEmpty()) {
        return;
    }
    visited_ = true;
    // Underlined, because the pointer is still over the label at this moment; leaveEvent takes the
    // line away.
    Style(kLinkPurple, true);
    // The address is text from a language file, so it is encoded before it is joined to the
    // mailto: scheme.
    OpenMailAddress("mailto:" + EncodeRecipient(text().toStdString()));
}

TDlgLanguages::TDlgLanguages(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("DlgLanguages"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(470, 375);

    TxtLanguages = BoldLabel(this, QStringLiteral("TxtLanguages"), {10, 4, 450, 34});
    TxtLanguages->setWordWrap(true);
    TxtLanguages->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Languages = new QTreeWidget(this);
    Languages->setObjectName(QStringLiteral("Languages"));
    Languages->setGeometry(10, 40, 450, 220);
    Languages->setColumnCount(5);
    Languages->setRootIsDecorated(false);
    Languages->setSelectionBehavior(QAbstractItemView::SelectRows);
    Languages->setAllColumnsShowFocus(true);
    // A view does not own its delegate; passing the tree as parent lets it be freed with the tree.
    Languages->setItemDelegate(new GridDelegate(Languages));
    // Five columns of 200 pixels make 1000 in a tree 450 wide, so the tree scrolls sideways.
    // Without stretching, the last column keeps its 200 as well.
    for (int i = 0; i < 5; ++i) Languages->header()->resizeSection(i, 200);
    Languages->header()->setStretchLastSection(false);

    TxtInterpreter = BoldLabel(this, QStringLiteral("TxtInterpreter"), {10, 270, 170, 20});
    Interpreter = new QLabel(this);
    Interpreter->setObjectName(QStringLiteral("Interpreter"));
    ShowPlainText(Interpreter);
    Interpreter->setGeometry(185, 270, 275, 34);
    Interpreter->setWordWrap(true);
    Interpreter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TxtFeedBack = BoldLabel(this, QStringLiteral("TxtFeedBack"), {10, 308, 170, 20});
    FeedBack = new TLinkLabel(this);
    FeedBack->setObjectName(QStringLiteral("FeedBack"));
    FeedBack->move(185, 308);
    FeedBack->hide();

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(280, 342, 87, 25);
    OK->setDefault(true);
    QObject::connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(373, 342, 87, 25);
    QObject::connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog's own objectName is its prefix.
    TranslateDialog(this, "DlgLanguages");
    Languages->setHeaderLabels({QText("ColumnEngName"), QText("ColumnSelfName"),
                                QText("ColumnInterpreter"), QText("ColumnInterpreterMail"),
                                QText("ColumnLanguageFileName")});
    // The signal also fires for selections made by code, so SelectLanguage brings the translator's
    // labels up to date without calling SelectionChanged itself.
    QObject::connect(Languages, &QTreeWidget::itemSelectionChanged, this,
                     [this] { SelectionChanged(); });
    Languages->setFocus();

    // Fill is false when the folder gives no rows. The default language is then unpacked and the
    // folder read again; the dialog is usable only if both steps succeed.
    if (!Fill()) {
        if (UnpackDefaultLanguage(LanguageFolder(), DefaultLanguageBytes()) && Fill()) return;
        // No language file and none could be written: the program cannot go on.
        ShowMessageBox(QStringLiteral("Unable to unpack translation modules"),
                       QMessageBox::Critical, QMessageBox::Ok, QStringLiteral("Fatal Error"), this);
        // exit() only tells a running event loop to end, and the constructor still returns to its
        // caller. The flag makes Execute answer false instead of showing an empty list.
        fatal_ = true;
        QCoreApplication::exit(1);
    }
}

// Tree row i is made from rows_[i]. Sorting the tree, or changing rows_ without refilling it,
// would make the other methods pick the wrong file.
bool TDlgLanguages::Fill() {
    Languages->clear();
    rows_ = LanguageRows(LanguageFolder());
    for (const LanguageHeader& row : rows_) {
        auto* item = new QTreeWidgetItem(Languages);
        // The header fields are text in code page 1251, while the file name is raw bytes from the
        // file system, hence the two conversions.
        item->setText(0, FromCp1251(row.englishName));
        item->setText(1, FromCp1251(row.selfName));
        item->setText(2, FromCp1251(row.translateBy));
        item->setText(3, FromCp1251(row.feedBack));
        item->setText(4, FromFileBytes(row.fileName));
    }
    return !rows_.empty();
}

void TDlgLanguages::SelectLanguage(const std::string& fileName) {
    // A negative row means that no file has this name, and any earlier selection is then dropped.
    const int row = LanguageRowOf(rows_, fileName);
    if (row < 0) {
        Languages->clearSelection();
        return;
    }
    SelectNode(Languages, NodeByIndex(Languages, row));
}

std::string TDlgLanguages::SelectedLanguage() const {
    const QList<QTreeWidgetItem*> selected = Languages->selectedItems();
    if (selected.isEmpty()) return {};
    // Returns the file name as rows_ holds it, not the cell's converted text, so the stored value
    // keeps the original bytes.
    const int row = Languages->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].fileName
               : std::string();
}

void TDlgLanguages::SelectionChanged() {
    const QList<QTreeWidgetItem*> selected = Languages->selectedItems();
    const int row = selected.isEmpty() ? -1 : Languages->indexOfTopLevelItem(selected.front());
    // Without a valid row the labels keep what they last showed.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const LanguageHeader& header = rows_[static_cast<std::size_t>(row)];
    Interpreter->setText(FromCp1251(header.translateBy));
    FeedBack->SetAddress(FromCp1251(header.feedBack));
}

bool TDlgLanguages::Execute() {
    if (fatal_) return false;
    return exec() == QDialog::Accepted;
}

void RunLanguagesDialog(QWidget* owner) {
    const SettingAccess& store = ProgramSettings();
    TDlgLanguages dialog(owner);
    dialog.SelectLanguage(ChosenLanguage(store, UserLocales()));
    if (dialog.Execute()) {
        store.WriteSettingString("", schema::kLanguage.name, dialog.SelectedLanguage());
    }
}

}  // namespace kestrine::settings
