/*
 * A framed box filled with its stored colour; a left click opens the colour dialog, and its answer
 * is stored, repainted and announced.
 */
#include "settings/app/color_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "settings/app/dlg_color.h"
#include "settings/app/qt_helpers.h"

namespace kestrine::settings {

std::int32_t PickColor(QWidget* owner, std::int32_t current) {
    return static_cast<std::int32_t>(ChooseColor(owner, static_cast<std::uint32_t>(current)));
}

TColorBox::TColorBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 21);
}

void TColorBox::SetValue(std::int32_t value) {
    value_ = value;
    update();
}

void TColorBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect().adjusted(2, 2, -2, -2), ColorOfValue(value_));
}

void TColorBox::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the box before release does not count as a click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    SetValue(PickColor(window(), value_));
    // Emitted after a cancelled dialog too, as PickColor then returns the old value; SetValue
    // alone emits nothing.
    emit picked(value_);
}

}  // namespace kestrine::settings
