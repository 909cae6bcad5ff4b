// The colour box of page 0 (BackColor): shows a stored colour value and, when clicked,
// lets the user pick another.
#pragma once

#include <QFrame>
#include <cstdint>

namespace kestrine::settings {

// The colour dialog: returns the colour chosen, `current` when cancelled. Values are
// 0x00BBGGRR or 0xFF000000 plus a system colour index.
std::int32_t PickColor(QWidget* owner, std::int32_t current);

class TColorBox : public QFrame {
    Q_OBJECT

  public:
    explicit TColorBox(QWidget* parent = nullptr);

    std::int32_t Value() const { return value_; }
    void SetValue(std::int32_t value);

  signals:
    // The user picked a colour (possibly the same one).
    void picked(std::int32_t value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::int32_t value_ = 0;
};

}  // namespace kestrine::settings
