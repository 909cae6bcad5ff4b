#include "settings/app/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace kestrine::settings {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageView::SetPicture(QImage picture) {
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32) {
        picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    picture_ = std::move(picture);
    reduced_ = {};
    reducedFactor_ = 0;
    Changed();
}

void TImageView::SetScaleMode(PreviewScaleMode mode) {
    mode_ = mode;
    Changed();
}

void TImageView::SetAlign(PreviewAlign align) {
    align_ = align;
    Changed();
}

void TImageView::SetStretchFilter(StretchFilter filter) {
    filter_ = filter;
    Changed();
}

void TImageView::SetScale(double scale) {
    scale_ = scale;
    Changed();
}

void TImageView::SetBackground(PreviewBackground background) {
    background_ = background;
    update();
}

void TImageView::SetBackColor(const QColor& color) {
    backColor_ = color;
    if (background_ == PreviewBackground::Color) update();
}

void TImageView::Changed() {
    partValid_ = false;
    update();
}

void TImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    partValid_ = false;
    checker_ = QImage();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackground(painter);
    PaintPicture(painter);
}

QImage TImageView::Rendered() {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintBackground(painter);
    PaintPicture(painter);
    return image;
}

void TImageView::PaintBackground(QPainter& painter) {
    switch (background_) {
        case PreviewBackground::Normal: {
            const QWidget* parent = parentWidget() != nullptr ? parentWidget() : this;
            painter.fillRect(rect(), parent->palette().color(QPalette::Window));
            break;
        }
        case PreviewBackground::Color:
            painter.fillRect(rect(), backColor_);
            break;
        case PreviewBackground::Checker:
            if (checker_.size() != size()) {
                checker_ = QImage(size(), QImage::Format_RGB32);
                FillCheckerBoard(reinterpret_cast<std::uint32_t*>(checker_.bits()), width(),
                                 height(), checker_.bytesPerLine() / 4);
            }
            painter.drawImage(0, 0, checker_);
            break;
    }
}

const QImage& TImageView::ScaledPart(const QSize& scaled, const PixelRect& window) {
    if (partValid_ && partScaled_ == scaled && partWindow_ == window) return part_;
    part_ = QImage(window.width, window.height, QImage::Format_RGB32);
    PixelView source{reinterpret_cast<const std::uint32_t*>(picture_.constBits()), picture_.width(),
                     picture_.height(), picture_.bytesPerLine() / 4};
    // A filter weighs every source pixel under its kernel; far smaller than the picture,
    // block averages first keep that to a few per shown pixel.
    const int shrink = std::min(picture_.width() / std::max(1, scaled.width()),
                                picture_.height() / std::max(1, scaled.height()));
    if (filter_ != StretchFilter::Nearest && shrink >= 4) {
        const int factor = shrink / 2;
        if (reducedFactor_ != factor) {
            reduced_ = BoxReduce(source, factor);
            reducedFactor_ = factor;
        }
        source = reduced_.View();
    }
    ScalePicture(source, scaled.width(), scaled.height(), window, filter_,
                 reinterpret_cast<std::uint32_t*>(part_.bits()), part_.bytesPerLine() / 4);
    partScaled_ = scaled;
    partWindow_ = window;
    partValid_ = true;
    return part_;
}

void TImageView::PaintPicture(QPainter& painter) {
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    const PicturePlacement placement =
        PlacePicture(picture_.width(), picture_.height(), width(), height(), mode_, align_, scale_);
    const PixelRect& r = placement.rect;
    const QSize scaled(r.width, r.height);
    if (placement.tiled) {
        // Tiles start at the top left; a tile larger than the view shows its top left part.
        const PixelRect window{0, 0, std::min(r.width, width()), std::min(r.height, height())};
        const QImage tile = scaled == picture_.size()
                                ? picture_.copy(0, 0, window.width, window.height)
                                : ScaledPart(scaled, window);
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(tile));
        return;
    }
    const QRect target = QRect(r.x, r.y, r.width, r.height).intersected(rect());
    if (target.isEmpty()) return;
    if (scaled == picture_.size()) {
        painter.drawImage(target.topLeft(), picture_, target.translated(-r.x, -r.y));
        return;
    }
    const PixelRect window{target.x() - r.x, target.y() - r.y, target.width(), target.height()};
    painter.drawImage(target.topLeft(), ScaledPart(scaled, window));
}

}  // namespace kestrine::settings
