// TDlgColor: the colour dialog of the background colour. Three colour fields and
// the system colours on four pages, a button that takes a colour from anywhere on
// the screen, and two previews with their descriptions: the current colour and the
// one under the pointer.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>

#include "settings/app/colour_fields.h"
#include "settings/app/common_form.h"

namespace kestrine::settings {

class TDlgColor : public TCommonForm {
  public:
    explicit TDlgColor(QWidget* owner);

    std::uint32_t CurrentColour() const { return AColor->Value(); }
    // The preview AColor takes `c` and ColorHint describes it, when `c` is new.
    void SetCurrentColour(std::uint32_t c);
    void SetHotColour(std::uint32_t c);

    // Whether this desktop lets the screen be read; the button says why not otherwise.
    static bool ScreenReadable();
    // Takes the colour of a screen pixel, as the screen button's click does.
    void PickScreenColour(const QPoint& global);
    bool PickingScreen() const { return picking_; }

    QTabWidget* Pages;
    QWidget* PageHSL;
    QWidget* PageSLH;
    QWidget* PageHexa;
    QWidget* PageSystem;
    THSLPicker* HSLPicker;
    TSLHPicker* SLHPicker;
    THexaPicker* HexaPicker;
    QListWidget* SystemColors;
    QLabel* TxtCurrentColor;
    TColorPreview* AColor;
    QLabel* ColorHint;
    QLabel* TxtHotColor;
    TColorPreview* AHotColor;
    QLabel* HotColorHint;
    QPushButton* ScreenColor;
    QPushButton* OK;
    QPushButton* Cancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void FormKeyDown(QKeyEvent* event) override;

  private:
    TColorPicker* PickerOfPage(int page) const;
    void PagesChanging(int next);
    void StartScreenPick();
    void StopScreenPick();
    bool currentSet_ = false;
    bool picking_ = false;
    int page_ = 0;
};

// Runs the dialog with `initial` as the current colour: the colour after OK, `initial`
// otherwise. Values are 0x00BBGGRR or 0xFF000000 plus a system colour index.
std::uint32_t ChooseColor(QWidget* owner, std::uint32_t initial);

// The colour of one pixel of the screen at a global position.
QColor ScreenPixel(const QPoint& global);

}  // namespace kestrine::settings
