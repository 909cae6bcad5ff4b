#include "engine/app/balloon.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace kestrine::engine {
namespace {

constexpr int kTextWidth = 320;

}  // namespace

QString fitBalloonText(const QString& text, const QFontMetrics& metrics, int width) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words) {
            if (metrics.horizontalAdvance(word) > width) {
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
            }
        }
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

Balloon::Balloon()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("Balloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    icon_ = new QLabel(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setMaximumWidth(kTextWidth);
    text_->setMinimumWidth(200);
    for (QLabel* l : {title_, text_}) l->setTextFormat(Qt::PlainText);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addWidget(icon_, 0, 0, Qt::AlignTop);
    layout->addWidget(title_, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
    layout->addWidget(text_, 1, 0, 1, 2);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    hideTimer_.setSingleShot(true);
    QObject::connect(&hideTimer_, &QTimer::timeout, this, [this] { hide(); });
}

void Balloon::showMessage(const QString& title, const QString& text, IconKind kind, QPoint anchor) {
    const QStyle::StandardPixmap which =
        kind == IconKind::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    icon_->setPixmap(style()->standardIcon(which).pixmap(16, 16));
    title_->setText(title);
    text_->setText(fitBalloonText(text, text_->fontMetrics(), kTextWidth));
    adjustSize();
    QRect area(0, 0, 1 << 15, 1 << 15);
    if (QScreen* screen = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor)
                                                            : QGuiApplication::primaryScreen())
        area = screen->geometry();
    // Above an icon in the lower half of the screen, below one in the upper half.
    int x = anchor.x() - width() + 16;
    int y = anchor.y() > area.center().y() ? anchor.y() - height() - 14 : anchor.y() + 14;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width() + 1));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height() + 1));
    move(x, y);
    show();
    raise();
    hideTimer_.start(kBalloonTimeoutMs);
}

void Balloon::mousePressEvent(QMouseEvent*) {
    hideTimer_.stop();
    hide();
}

void Balloon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

std::optional<QPoint> TrayIconCentre() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The icon's own window, embedded in the tray; Qt keeps no screen
        // position for it, so the X server is asked.
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") != 0 || !w->isVisible())
            continue;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), root, 0, 0), nullptr);
        if (!r) return std::nullopt;
        const QPoint topLeft(r->dst_x, r->dst_y);
        free(r);
        return topLeft + QPoint(w->width() / 2, w->height() / 2);
    }
    return std::nullopt;
}

}  // namespace kestrine::engine
