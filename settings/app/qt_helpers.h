// Small Qt services every window of the settings program shares: texts at the display
// boundary, the program-titled message box, the busy pointer, list helpers, the
// gradient, colours and the desktop's file icons.
#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QModelIndex>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine::settings {

// Windows-1251 bytes (language texts) to a display string (CR LF as LF) and back; the
// characters the code page lacks survive the round trip, marked as a UTF-8 file's are.
QString FromCp1251(std::string_view bytes);
std::string ToCp1251(const QString& text);
// The file system's bytes (paths, file names) to a display string and back, losslessly:
// bytes that are not UTF-8 survive the round trip (shown as unknown characters).
QString FromFileBytes(std::string_view bytes);
std::string ToFileBytes(const QString& text);

// Texts from files (names, paths, language files) are never markup, which Qt would read
// in a label or a tool tip that merely looks like some, loading the pictures it names
// (/dev/zero, a FIFO): labels show them as plain text, tool tips get them escaped.
QString PlainToolTip(const QString& text);
void ShowPlainText(QLabel* label);

// LanguageText as a display string.
QString QText(std::string_view key, std::string_view defaultText = {});
QString QFormat(std::string_view key, std::initializer_list<QString> args);

// A message box owned by `owner` with the caption "Kestrine UI - " + title ("Kestrine UI"
// alone when text is empty); returns the button pressed.
QMessageBox::StandardButton ShowMessageBox(
    const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
    const QString& title, QWidget* owner,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// On: show the hourglass over the pointer; off: the pointer from before. A second "on"
// changes nothing, so one "off" always brings the pointer back.
void SetBusyPointer(bool on);

// Selects `index`, expands its ancestors and makes it the current row (scrolled into view).
void SelectNode(QAbstractItemView* view, const QModelIndex& index);
// The top-level row `row` of the view's model.
QModelIndex NodeByIndex(QAbstractItemView* view, int row);

// Shows the list picture ("Wallpapers", "Applications", "ShortCuts", "Statistic") in the
// list's lower right corner, fixed to the visible area: x = width - picture - 25,
// y = height - picture - extra - 5, extra 20 with `bottomMargin` plus the header's height.
// Throws std::runtime_error for a picture that does not exist.
void SetListBackground(QAbstractItemView* view, std::string_view pictureName, bool bottomMargin);

// Left to right from leftColor to rightColor, each channel left + (right - left) * d / width.
void FillHorizontalGradient(QPainter& painter, const QRect& rect, QColor rightColor,
                            QColor leftColor);

// A stored colour: 0x00BBGGRR, or 0xFF000000 + a system colour index resolved to the
// palette's nearest role; 0x1FFFFFFF (no colour) is transparent.
QColor ColorOfValue(std::int32_t value);
// 0x00BBGGRR of an RGB colour.
std::int32_t ValueOfColor(const QColor& color);

// The desktop icon theme's small icons, shared by every list: SystemIconIndex gives the
// index of a file's icon (by its type), -1 when the file does not exist or has none.
class TSystemImages {
  public:
    int IndexOf(const std::string& path);  // the file system's bytes
    QIcon Icon(int index) const;
    int Count() const { return static_cast<int>(icons_.size()); }

  private:
    std::vector<QIcon> icons_;
    std::vector<QString> names_;
};
TSystemImages& SystemImages();
int SystemIconIndex(const std::string& path);

}  // namespace kestrine::settings

namespace kestrine::settings {
// A file-dialog filter written as language files write it ("Pictures|*.jpg;*.png|All|*")
// in Qt's form ("Pictures (*.jpg *.png);;All (*)").
QString QtFileFilter(const QString& pairs);
}  // namespace kestrine::settings
