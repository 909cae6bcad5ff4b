// The preview's image view: one picture with the four scale modes, three alignments,
// seven stretch filters, a scale factor and the three backgrounds. Only what is visible
// is scaled, and the scaled picture is kept until something that changes it changes.
#pragma once

#include <QImage>
#include <QWidget>

#include "settings/services/preview_layout.h"

namespace kestrine::settings {

class TImageView : public QWidget {
    Q_OBJECT

  public:
    explicit TImageView(QWidget* parent = nullptr);

    // A 32-bit picture (its alpha is not drawn); a null image empties the view.
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

    void SetScaleMode(PreviewScaleMode mode);
    void SetAlign(PreviewAlign align);
    void SetStretchFilter(StretchFilter filter);
    void SetScale(double scale);
    void SetBackground(PreviewBackground background);
    void SetBackColor(const QColor& color);

    PreviewScaleMode ScaleMode() const { return mode_; }
    PreviewAlign Align() const { return align_; }
    StretchFilter Filter() const { return filter_; }
    double Scale() const { return scale_; }
    PreviewBackground Background() const { return background_; }
    QColor BackColor() const { return backColor_; }

    // The view as it is painted now, for tests and screenshots.
    QImage Rendered();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PaintBackground(QPainter& painter);
    void PaintPicture(QPainter& painter);
    // The visible part `window` of the picture scaled to `scaled`.
    const QImage& ScaledPart(const QSize& scaled, const PixelRect& window);
    void Changed();

    QImage picture_;
    PreviewScaleMode mode_ = PreviewScaleMode::Fit;
    PreviewAlign align_ = PreviewAlign::Center;
    StretchFilter filter_ = StretchFilter::Nearest;
    double scale_ = 1.0;
    PreviewBackground background_ = PreviewBackground::Normal;
    QColor backColor_ = Qt::black;

    QImage checker_;
    QImage part_;
    QSize partScaled_;
    PixelRect partWindow_;
    bool partValid_ = false;
    // A block-averaged copy for filters drawing the picture far smaller than it is.
    ReducedPicture reduced_;
    int reducedFactor_ = 0;
};

}  // namespace kestrine::settings
