// The colour dialog's widgets of our own: two colour fields with a bar beside them
// (hue and saturation with lightness; saturation and lightness with hue), a hexagon
// of colour cells with an intensity slider, and the preview box. A picker reports
// the colour the user chose and the colour under the pointer; a colour set from
// outside is kept exactly, even where no point of the field shows it.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "settings/services/colour.h"

namespace kestrine::settings {

class TColorPicker : public QWidget {
    Q_OBJECT

  public:
    explicit TColorPicker(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    // Shows `color` without reporting it.
    virtual void SetColor(const QColor& color);

    // Pointer hints: PickerHint patterns ("%h", "%s", "%l", "%r", "%g", "%b", "%hex").
    void SetHints(const QString& fieldHint, const QString& barHint);

    // The colour a point of the widget stands for; invalid outside the field and bar.
    virtual QColor ColorAt(const QPoint& point) const = 0;

  signals:
    void colorChanged(const QColor& color);  // the user chose it
    void hotColor(const QColor& color);      // the pointer is over it

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The user pressed or dragged at `point`: take the colour there.
    virtual void Choose(const QPoint& point) = 0;
    // Whether `point` is in the bar (for the bar's hint) rather than the field.
    virtual bool InBar(const QPoint&) const { return false; }
    void Report(const QColor& color);

    QColor color_{Qt::red};
    QString fieldHint_, barHint_;
};

// Hue across, saturation up the field (at half lightness); lightness up the bar.
class THSLPicker : public TColorPicker {
    Q_OBJECT

  public:
    explicit THSLPicker(QWidget* parent = nullptr);
    void SetColor(const QColor& color) override;
    QColor ColorAt(const QPoint& point) const override;
    QRect FieldRect() const;
    QRect BarRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void Choose(const QPoint& point) override;
    bool InBar(const QPoint& point) const override;

  private:
    // The lightness a pick in the field gives.
    double FieldLightness() const;
    Hsl hsl_{0, 1, 0.5};
    QImage field_;
};

// Saturation across, lightness up the field (at the bar's hue); hue down the bar.
class TSLHPicker : public TColorPicker {
    Q_OBJECT

  public:
    explicit TSLHPicker(QWidget* parent = nullptr);
    void SetColor(const QColor& color) override;
    QColor ColorAt(const QPoint& point) const override;
    QRect FieldRect() const;
    QRect BarRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void Choose(const QPoint& point) override;
    bool InBar(const QPoint& point) const override;

  private:
    void RenderField();
    Hsl hsl_{0, 1, 0.5};
    QImage field_;
    double fieldHue_ = -1;
};

// A hexagon of 127 colour cells, white in the middle and the pure hues at the rim,
// darkened by the intensity slider below it.
class THexaPicker : public TColorPicker {
    Q_OBJECT

  public:
    explicit THexaPicker(QWidget* parent = nullptr);
    void SetColor(const QColor& color) override;
    QColor ColorAt(const QPoint& point) const override;
    void SetIntensityText(const QString& text);
    // The centre of cell `i` and the cell under a point (-1 for none).
    QPointF CellCentre(int i) const;
    int CellAt(const QPoint& point) const;
    int SelectedCell() const { return selected_; }
    QSlider* Intensity;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void Choose(const QPoint& point) override;

  private:
    QColor CellColor(int i) const;
    struct Cell {
        int q, r;
        Hsl hsl;
    };
    std::vector<Cell> cells_;
    int selected_ = -1;
    double radius_ = 14;
    QPointF centre_;
    QLabel* intensityText_;
};

// A framed box filled with a stored colour value (system colours resolved; "none"
// crossed out).
class TColorPreview : public QWidget {
  public:
    explicit TColorPreview(QWidget* parent = nullptr);
    void SetValue(std::uint32_t value);
    std::uint32_t Value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::uint32_t value_ = kColourNone;
};

Rgb RgbOfColor(const QColor& color);
QColor ColorOfRgb(Rgb rgb);

}  // namespace kestrine::settings
