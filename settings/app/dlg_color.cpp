#include "settings/app/dlg_color.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <cstdlib>

#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"
#include "settings/services/language_service.h"

namespace kestrine::settings {
namespace {

constexpr int kSystemRowHeight = 40;
constexpr int kRowValue = Qt::UserRole + 1;

QString Described(std::uint32_t c) {
    // A system colour is described by what it is now, not by its index.
    const std::uint32_t shown =
        IsSystemColour(c) ? ColourOf(RgbOfColor(ColorOfValue(static_cast<std::int32_t>(c)))) : c;
    return QString::fromStdString(ColourDescription(shown))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::uint32_t ValueOf(const QColor& color) {
    return ColourOf(RgbOfColor(color));
}

// A row of the system list: a swatch from 5 to 100 pixels, the name from 110.
class SystemColorDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kSystemRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QRect row = option.rect;
        painter->fillRect(row,
                          option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const auto value = index.data(kRowValue).toUInt();
        const QRect swatch(row.left() + 5, row.top() + 2, 95, row.height() - 4);
        painter->setPen(Qt::black);
        painter->setBrush(ColorOfValue(static_cast<std::int32_t>(value)));
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        QFont font = option.font;
        font.setBold(selected);
        painter->setFont(font);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        painter->drawText(QRect(row.left() + 110, row.top(), row.width() - 110, row.height()),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

QLabel* NewLabel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

QColor ScreenPixel(const QPoint& global) {
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QPoint local = global - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    return pixel.isNull() ? QColor() : pixel.pixelColor(0, 0);
}

bool TDlgColor::ScreenReadable() {
    // Under Wayland, X programs see only their own windows; other platforms show no screen.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return !(session && std::string_view(session) == "wayland") && !std::getenv("WAYLAND_DISPLAY");
}

TDlgColor::TDlgColor(QWidget* owner)
    : TCommonForm(owner, QStringLiteral("TDlgColor"), BorderKind::Dialog) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(620, 400);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setGeometry(8, 8, 404, 384);
    // Four tabs side by side in every language: tight padding, long names shortened.
    Pages->setUsesScrollButtons(false);
    Pages->setElideMode(Qt::ElideRight);
    Pages->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    auto page = [this](QWidget*& widget, const QString& name) {
        widget = new QWidget();
        widget->setObjectName(name);
        Pages->addTab(widget, QString());
    };
    page(PageHSL, QStringLiteral("PageHSL"));
    page(PageSLH, QStringLiteral("PageSLH"));
    page(PageHexa, QStringLiteral("PageHexa"));
    page(PageSystem, QStringLiteral("PageSystem"));
    const QRect inside(8, 8, 380, 330);
    HSLPicker = new THSLPicker(PageHSL);
    HSLPicker->setObjectName(QStringLiteral("HSLPicker"));
    HSLPicker->setGeometry(inside);
    SLHPicker = new TSLHPicker(PageSLH);
    SLHPicker->setObjectName(QStringLiteral("SLHPicker"));
    SLHPicker->setGeometry(inside);
    HexaPicker = new THexaPicker(PageHexa);
    HexaPicker->setObjectName(QStringLiteral("HexaPicker"));
    HexaPicker->setGeometry(inside);
    SystemColors = new QListWidget(PageSystem);
    SystemColors->setObjectName(QStringLiteral("SystemColors"));
    SystemColors->setGeometry(4, 4, 388, 338);
    SystemColors->setItemDelegate(new SystemColorDelegate(SystemColors));
    SystemColors->setMouseTracking(true);
    SystemColors->setUniformItemSizes(true);
    const auto& rows = SystemColourRows();
    for (int i = 0; i < kSystemColourRowCount; ++i) {
        const SystemColourRow& row = rows[static_cast<std::size_t>(i)];
        const std::string name = LanguageText("SystemColor" + std::to_string(i), row.name);
        auto* item = new QListWidgetItem(FromCp1251(name), SystemColors);
        item->setData(kRowValue, SystemColour(row.index));
    }

    TxtCurrentColor = NewLabel(this, QStringLiteral("TxtCurrentColor"), {422, 8, 190, 18});
    AColor = new TColorPreview(this);
    AColor->setObjectName(QStringLiteral("AColor"));
    AColor->setGeometry(422, 28, 190, 56);
    ColorHint = NewLabel(this, QStringLiteral("ColorHint"), {422, 88, 190, 70});
    ColorHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TxtHotColor = NewLabel(this, QStringLiteral("TxtHotColor"), {422, 162, 190, 18});
    AHotColor = new TColorPreview(this);
    AHotColor->setObjectName(QStringLiteral("AHotColor"));
    AHotColor->setGeometry(422, 182, 190, 56);
    HotColorHint = NewLabel(this, QStringLiteral("HotColorHint"), {422, 242, 190, 70});
    HotColorHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ScreenColor = new QPushButton(this);
    ScreenColor->setObjectName(QStringLiteral("ScreenColor"));
    ScreenColor->setGeometry(422, 328, 190, 26);
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(422, 366, 92, 26);
    OK->setDefault(true);
    QObject::connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(520, 366, 92, 26);
    QObject::connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateDialog(this, "DlgColor");
    for (int i = 0; i < Pages->count(); ++i) Pages->setTabText(i, Pages->widget(i)->windowTitle());
    HSLPicker->SetHints(QText("ColorHSLFieldHint"), QText("ColorHSLBarHint"));
    SLHPicker->SetHints(QText("ColorSLHFieldHint"), QText("ColorSLHBarHint"));
    HexaPicker->SetHints(QText("ColorHexaHint"), QText("ColorHexaHint"));
    HexaPicker->SetIntensityText(QText("ColorHexaIntensity"));
    if (ScreenReadable()) {
        ScreenColor->setToolTip(PlainToolTip(QText("ColorScreenHint")));
        QObject::connect(ScreenColor, &QPushButton::clicked, this, [this] { StartScreenPick(); });
    } else {
        ScreenColor->setEnabled(false);
        ScreenColor->setToolTip(PlainToolTip(QText("ColorScreenUnavailable")));
    }

    for (TColorPicker* picker :
         {static_cast<TColorPicker*>(HSLPicker), static_cast<TColorPicker*>(SLHPicker),
          static_cast<TColorPicker*>(HexaPicker)}) {
        QObject::connect(picker, &TColorPicker::colorChanged, this,
                         [this](const QColor& c) { SetCurrentColour(ValueOf(c)); });
        QObject::connect(picker, &TColorPicker::hotColor, this,
                         [this](const QColor& c) { SetHotColour(ValueOf(c)); });
    }
    QObject::connect(SystemColors, &QListWidget::currentItemChanged, this,
                     [this](QListWidgetItem* item) {
                         if (item) SetCurrentColour(item->data(kRowValue).toUInt());
                     });
    QObject::connect(SystemColors, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        SetHotColour(item->data(kRowValue).toUInt());
    });
    QObject::connect(Pages, &QTabWidget::currentChanged, this,
                     [this](int next) { PagesChanging(next); });

    // The pointer over anything but a picker or a list row: no colour under it.
    setMouseTracking(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             this, TxtCurrentColor, AColor, ColorHint, TxtHotColor, AHotColor, HotColorHint,
             ScreenColor, OK, Cancel, PageHSL, PageSLH, PageHexa, PageSystem, Pages}) {
        widget->installEventFilter(this);
    }
    SetHotColour(kColourNone);
    Pages->setCurrentIndex(0);
}

bool TDlgColor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && !picking_) SetHotColour(kColourNone);
    return TCommonForm::eventFilter(watched, event);
}

void TDlgColor::SetCurrentColour(std::uint32_t c) {
    if (currentSet_ && c == AColor->Value()) return;
    currentSet_ = true;
    AColor->SetValue(c);
    ColorHint->setText(Described(c));
}

void TDlgColor::SetHotColour(std::uint32_t c) {
    AHotColor->SetValue(c);
    HotColorHint->setText(Described(c));
}

TColorPicker* TDlgColor::PickerOfPage(int page) const {
    switch (page) {
        case 0:
            return HSLPicker;
        case 1:
            return SLHPicker;
        case 2:
            return HexaPicker;
        default:
            return nullptr;
    }
}

void TDlgColor::PagesChanging(int next) {
    // The picker of the page left, and the one shown now, take the current colour.
    if (isVisible()) {
        const QColor current = ColorOfValue(static_cast<std::int32_t>(CurrentColour()));
        for (TColorPicker* picker : {PickerOfPage(page_), PickerOfPage(next)}) {
            if (picker && current.isValid()) picker->SetColor(current);
        }
    }
    page_ = next;
}

void TDlgColor::StartScreenPick() {
    picking_ = true;
    grabMouse(Qt::CrossCursor);
    grabKeyboard();
}

void TDlgColor::StopScreenPick() {
    picking_ = false;
    releaseKeyboard();
    releaseMouse();
}

void TDlgColor::PickScreenColour(const QPoint& global) {
    const QColor color = ScreenPixel(global);
    if (!color.isValid()) return;
    SetCurrentColour(ValueOf(color));
    SetHotColour(ValueOf(color));
}

void TDlgColor::mouseMoveEvent(QMouseEvent* event) {
    if (picking_) {
        const QColor color = ScreenPixel(event->globalPosition().toPoint());
        if (color.isValid()) SetHotColour(ValueOf(color));
        return;
    }
    TCommonForm::mouseMoveEvent(event);
}

void TDlgColor::mousePressEvent(QMouseEvent* event) {
    if (picking_) {
        StopScreenPick();
        if (event->button() == Qt::LeftButton) {
            PickScreenColour(event->globalPosition().toPoint());
        }
        return;
    }
    TCommonForm::mousePressEvent(event);
}

void TDlgColor::FormKeyDown(QKeyEvent* event) {
    if (picking_) {
        if (event->key() == Qt::Key_Escape) StopScreenPick();
        return;
    }
    TCommonForm::FormKeyDown(event);
}

std::uint32_t ChooseColor(QWidget* owner, std::uint32_t initial) {
    TDlgColor dialog(owner);
    dialog.SetCurrentColour(initial);
    const QColor start = ColorOfValue(static_cast<std::int32_t>(initial));
    if (initial != kColourNone) {
        for (TColorPicker* picker : {static_cast<TColorPicker*>(dialog.HSLPicker),
                                     static_cast<TColorPicker*>(dialog.SLHPicker),
                                     static_cast<TColorPicker*>(dialog.HexaPicker)}) {
            picker->SetColor(start);
        }
    }
    return dialog.exec() == QDialog::Accepted ? dialog.CurrentColour() : initial;
}

}  // namespace kestrine::settings
