#include "settings/app/colour_fields.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>
#include <numbers>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {
namespace {

constexpr int kBarWidth = 20;
constexpr int kBarGap = 10;
constexpr int kHexRings = 6;
constexpr int kSliderArea = 40;

double Fraction(int offset, int length) {
    return length <= 1 ? 0.0 : std::clamp(static_cast<double>(offset) / (length - 1), 0.0, 1.0);
}

QColor ColorOfHsl(const Hsl& hsl) {
    return ColorOfRgb(RgbOfHsl(hsl));
}

void DrawMarker(QPainter& painter, const QPointF& at, const QColor& color) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(HslOf(RgbOfColor(color)).l > 0.6 ? Qt::black : Qt::white, 2));
    painter.drawEllipse(at, 5, 5);
}

void DrawBarMarker(QPainter& painter, const QRect& bar, int y) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::black);
    const QPointF left[] = {QPointF(bar.left() - 7, y - 4), QPointF(bar.left() - 1, y),
                            QPointF(bar.left() - 7, y + 4)};
    painter.drawPolygon(left, 3);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bar.left(), y - 1, bar.width() - 1, 2);
}

}  // namespace

Rgb RgbOfColor(const QColor& color) {
    return {color.red(), color.green(), color.blue()};
}

QColor ColorOfRgb(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

TColorPicker::TColorPicker(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void TColorPicker::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TColorPicker::SetHints(const QString& fieldHint, const QString& barHint) {
    fieldHint_ = fieldHint;
    barHint_ = barHint;
}

void TColorPicker::Report(const QColor& color) {
    color_ = color;
    update();
    emit colorChanged(color);
}

void TColorPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Choose(event->position().toPoint());
}

void TColorPicker::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) Choose(point);
    const QColor under = ColorAt(point);
    if (!under.isValid()) return;
    emit hotColor(under);
    const QString& pattern = InBar(point) ? barHint_ : fieldHint_;
    if (!pattern.isEmpty()) {
        const std::string hint = PickerHint(pattern.toStdString(), RgbOfColor(under));
        QToolTip::showText(event->globalPosition().toPoint(),
                           PlainToolTip(QString::fromStdString(hint)), this);
    }
}

THSLPicker::THSLPicker(QWidget* parent) : TColorPicker(parent) {}

QRect THSLPicker::FieldRect() const {
    return QRect(0, 0, std::max(1, width() - kBarWidth - kBarGap), height());
}

QRect THSLPicker::BarRect() const {
    return QRect(width() - kBarWidth, 0, kBarWidth, height());
}

void THSLPicker::resizeEvent(QResizeEvent*) {
    const QRect field = FieldRect();
    field_ = QImage(field.size(), QImage::Format_RGB32);
    for (int y = 0; y < field.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
        const double s = 1 - Fraction(y, field.height());
        for (int x = 0; x < field.width(); ++x) {
            const Rgb rgb = RgbOfHsl({360.0 * x / field.width(), s, 0.5});
            line[x] = qRgb(rgb.r, rgb.g, rgb.b);
        }
    }
}

void THSLPicker::SetColor(const QColor& color) {
    const Hsl hsl = HslOf(RgbOfColor(color));
    hsl_ = {hsl.s == 0 ? hsl_.h : hsl.h, hsl.s, hsl.l};
    TColorPicker::SetColor(color);
}

bool THSLPicker::InBar(const QPoint& point) const {
    return point.x() >= BarRect().left();
}

QColor THSLPicker::ColorAt(const QPoint& point) const {
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    if (field.contains(point)) {
        return ColorOfHsl({360.0 * (point.x() - field.left()) / field.width(),
                           1 - Fraction(point.y() - field.top(), field.height()),
                           FieldLightness()});
    }
    if (bar.contains(point)) {
        return ColorOfHsl({hsl_.h, hsl_.s, 1 - Fraction(point.y() - bar.top(), bar.height())});
    }
    return {};
}

double THSLPicker::FieldLightness() const {
    // Black and white show no hue: a hue picked from there would change nothing.
    return hsl_.l <= 0 || hsl_.l >= 1 ? 0.5 : hsl_.l;
}

void THSLPicker::Choose(const QPoint& point) {
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    if (point.x() < field.right() + kBarGap / 2) {
        const int x = std::clamp(point.x() - field.left(), 0, field.width() - 1);
        hsl_.h = 360.0 * x / field.width();
        hsl_.s = 1 - Fraction(point.y() - field.top(), field.height());
        hsl_.l = FieldLightness();
    } else {
        hsl_.l = 1 - Fraction(point.y() - bar.top(), bar.height());
    }
    Report(ColorOfHsl(hsl_));
}

void THSLPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    painter.drawImage(field.topLeft(), field_);
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    for (int i = 0; i <= 10; ++i) {
        gradient.setColorAt(i / 10.0, ColorOfHsl({hsl_.h, hsl_.s, 1 - i / 10.0}));
    }
    painter.fillRect(bar, gradient);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    DrawMarker(painter,
               QPointF(field.left() + hsl_.h / 360.0 * field.width(),
                       field.top() + (1 - hsl_.s) * (field.height() - 1)),
               ColorOfHsl({hsl_.h, hsl_.s, 0.5}));
    DrawBarMarker(painter, bar, bar.top() + static_cast<int>((1 - hsl_.l) * (bar.height() - 1)));
}

TSLHPicker::TSLHPicker(QWidget* parent) : TColorPicker(parent) {}

QRect TSLHPicker::FieldRect() const {
    return QRect(0, 0, std::max(1, width() - kBarWidth - kBarGap), height());
}

QRect TSLHPicker::BarRect() const {
    return QRect(width() - kBarWidth, 0, kBarWidth, height());
}

void TSLHPicker::RenderField() {
    const QRect field = FieldRect();
    if (field_.size() == field.size() && fieldHue_ == hsl_.h) return;
    field_ = QImage(field.size(), QImage::Format_RGB32);
    fieldHue_ = hsl_.h;
    for (int y = 0; y < field.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
        const double l = 1 - Fraction(y, field.height());
        for (int x = 0; x < field.width(); ++x) {
            const Rgb rgb = RgbOfHsl({hsl_.h, Fraction(x, field.width()), l});
            line[x] = qRgb(rgb.r, rgb.g, rgb.b);
        }
    }
}

void TSLHPicker::resizeEvent(QResizeEvent*) {
    RenderField();
}

void TSLHPicker::SetColor(const QColor& color) {
    const Hsl hsl = HslOf(RgbOfColor(color));
    hsl_ = {hsl.s == 0 ? hsl_.h : hsl.h, hsl.s, hsl.l};
    TColorPicker::SetColor(color);
}

bool TSLHPicker::InBar(const QPoint& point) const {
    return point.x() >= BarRect().left();
}

QColor TSLHPicker::ColorAt(const QPoint& point) const {
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    if (field.contains(point)) {
        return ColorOfHsl({hsl_.h, Fraction(point.x() - field.left(), field.width()),
                           1 - Fraction(point.y() - field.top(), field.height())});
    }
    if (bar.contains(point)) {
        return ColorOfHsl({360.0 * (point.y() - bar.top()) / bar.height(), hsl_.s, hsl_.l});
    }
    return {};
}

void TSLHPicker::Choose(const QPoint& point) {
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    if (point.x() < field.right() + kBarGap / 2) {
        hsl_.s = Fraction(point.x() - field.left(), field.width());
        hsl_.l = 1 - Fraction(point.y() - field.top(), field.height());
    } else {
        const int y = std::clamp(point.y() - bar.top(), 0, bar.height() - 1);
        hsl_.h = 360.0 * y / bar.height();
        RenderField();
    }
    Report(ColorOfHsl(hsl_));
}

void TSLHPicker::paintEvent(QPaintEvent*) {
    RenderField();
    QPainter painter(this);
    const QRect field = FieldRect();
    const QRect bar = BarRect();
    painter.drawImage(field.topLeft(), field_);
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    for (int i = 0; i <= 12; ++i) gradient.setColorAt(i / 12.0, ColorOfHsl({30.0 * i, 1, 0.5}));
    painter.fillRect(bar, gradient);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    DrawMarker(painter,
               QPointF(field.left() + hsl_.s * (field.width() - 1),
                       field.top() + (1 - hsl_.l) * (field.height() - 1)),
               color_);
    DrawBarMarker(painter, bar, bar.top() + static_cast<int>(hsl_.h / 360.0 * bar.height()));
}

THexaPicker::THexaPicker(QWidget* parent) : TColorPicker(parent) {
    for (int q = -kHexRings; q <= kHexRings; ++q) {
        for (int r = -kHexRings; r <= kHexRings; ++r) {
            const int ring = std::max({std::abs(q), std::abs(r), std::abs(q + r)});
            if (ring > kHexRings) continue;
            // Hue by the cell's direction from the middle, lightness by its ring.
            const double x = std::numbers::sqrt3 * (q + r / 2.0);
            const double y = 1.5 * r;
            double hue = std::atan2(-y, x) * 180 / std::numbers::pi;
            if (hue < 0) hue += 360;
            cells_.push_back({q, r, {hue, 1, 1 - 0.5 * ring / kHexRings}});
        }
    }
    intensityText_ = new QLabel(this);
    intensityText_->setObjectName(QStringLiteral("IntensityText"));
    ShowPlainText(intensityText_);
    Intensity = new QSlider(Qt::Horizontal, this);
    Intensity->setObjectName(QStringLiteral("Intensity"));
    Intensity->setRange(0, 100);
    Intensity->setValue(100);
    QObject::connect(Intensity, &QSlider::valueChanged, this, [this] {
        if (selected_ >= 0) {
            Report(CellColor(selected_));
        } else {
            update();
        }
    });
}

void THexaPicker::SetIntensityText(const QString& text) {
    intensityText_->setText(text);
}

void THexaPicker::resizeEvent(QResizeEvent*) {
    const int area = height() - kSliderArea;
    radius_ = std::max(4.0, std::min(width() / ((2 * kHexRings + 1) * std::numbers::sqrt3),
                                     area / (3.0 * kHexRings + 2)));
    centre_ = QPointF(width() / 2.0, area / 2.0);
    intensityText_->setGeometry(0, height() - 30, 110, 24);
    Intensity->setGeometry(115, height() - 30, width() - 120, 24);
}

QPointF THexaPicker::CellCentre(int i) const {
    const Cell& cell = cells_[static_cast<std::size_t>(i)];
    return centre_ +
           QPointF(std::numbers::sqrt3 * radius_ * (cell.q + cell.r / 2.0), 1.5 * radius_ * cell.r);
}

int THexaPicker::CellAt(const QPoint& point) const {
    int best = -1;
    double bestDistance = radius_;
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        const QPointF d = CellCentre(i) - QPointF(point);
        const double distance = std::hypot(d.x(), d.y());
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QColor THexaPicker::CellColor(int i) const {
    const Rgb rgb = RgbOfHsl(cells_[static_cast<std::size_t>(i)].hsl);
    const int k = Intensity->value();
    return QColor(rgb.r * k / 100, rgb.g * k / 100, rgb.b * k / 100);
}

QColor THexaPicker::ColorAt(const QPoint& point) const {
    const int cell = CellAt(point);
    return cell < 0 ? QColor() : CellColor(cell);
}

void THexaPicker::Choose(const QPoint& point) {
    const int cell = CellAt(point);
    if (cell < 0) return;
    selected_ = cell;
    Report(CellColor(cell));
}

void THexaPicker::SetColor(const QColor& color) {
    // The nearest cell is marked; the colour itself stays as it was given.
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        const QColor c = CellColor(i);
        const long d = (c.red() - color.red()) * (c.red() - color.red()) +
                       (c.green() - color.green()) * (c.green() - color.green()) +
                       (c.blue() - color.blue()) * (c.blue() - color.blue());
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    selected_ = best;
    TColorPicker::SetColor(color);
}

void THexaPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto hexagon = [](const QPointF& centre, double size) {
        QPainterPath path;
        for (int k = 0; k < 6; ++k) {
            const double angle = (60.0 * k + 30) * std::numbers::pi / 180;
            const QPointF corner = centre + QPointF(size * std::cos(angle), size * std::sin(angle));
            if (k == 0) {
                path.moveTo(corner);
            } else {
                path.lineTo(corner);
            }
        }
        path.closeSubpath();
        return path;
    };
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        painter.setBrush(CellColor(i));
        painter.drawPath(hexagon(CellCentre(i), radius_ - 0.5));
    }
    if (selected_ >= 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawPath(hexagon(CellCentre(selected_), radius_ - 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawPath(hexagon(CellCentre(selected_), radius_ - 3));
    }
}

TColorPreview::TColorPreview(QWidget* parent) : QWidget(parent) {}

void TColorPreview::SetValue(std::uint32_t value) {
    value_ = value;
    update();
}

void TColorPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    if (value_ == kColourNone) {
        painter.fillRect(box, Qt::white);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(box.topLeft(), box.bottomRight());
    } else {
        painter.fillRect(box, ColorOfValue(static_cast<std::int32_t>(value_)));
    }
    painter.setPen(Qt::black);
    painter.drawRect(box);
}

}  // namespace kestrine::settings
