#include "settings/app/qt_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMimeDatabase>
#include <QPalette>
#include <QPixmap>
#include <QTreeView>
#include <stdexcept>
#include <vector>

#include "common/engine_text.h"
#include "common/text1251.h"
#include "settings/services/language_service.h"

namespace kestrine::settings {
namespace {

// Draws the list picture under the rows; the view's own painting follows.
class ListBackground final : public QObject {
  public:
    ListBackground(QAbstractItemView* view, QPixmap picture, bool bottomMargin)
        : QObject(view), view_(view), picture_(std::move(picture)), bottomMargin_(bottomMargin) {
        setObjectName(kName);
    }
    static inline const QString kName = QStringLiteral("ListBackground");

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == view_->viewport()) {
            int extra = bottomMargin_ ? 20 : 0;
            if (auto* tree = qobject_cast<QTreeView*>(view_); tree && !tree->isHeaderHidden()) {
                extra += tree->header()->height();
            }
            // The offsets are measured on the whole list, the picture drawn in the viewport.
            const QPoint origin = view_->viewport()->mapFrom(view_, QPoint(0, 0));
            const int x = view_->width() - picture_.width() - 25 + origin.x();
            const int y = view_->height() - picture_.height() - extra - 5 + origin.y();
            QPainter painter(view_->viewport());
            painter.drawPixmap(x, y, picture_);
        }
        return false;
    }

  private:
    QAbstractItemView* view_;  // the parent, so it outlives the filter
    QPixmap picture_;
    bool bottomMargin_;
};

// Whether the hourglass is shown; one level, so a second "on" changes nothing.
bool& BusyShown() {
    static bool shown = false;
    return shown;
}

}  // namespace

QString FromCp1251(std::string_view bytes) {
    // Language files break lines with CR LF; a display string with LF alone.
    return QString::fromStdString(Cp1251ToUtf8(bytes))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string ToCp1251(const QString& text) {
    return Utf8ToCp1251Marked(text.toStdString());
}

namespace {

// A byte that is not part of valid UTF-8 stands in the string as the lone low surrogate
// U+DC00 + byte, which no decoded text holds, so that ToFileBytes gives it back: a name
// in another encoding still names its file after a round trip through a widget.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates), else 0.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

QString FromFileBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(bytes, at, code);
        if (length == 0) {
            text +=
                QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        const char32_t one[] = {code};
        text += QString::fromUcs4(one, 1);
        at += length;
    }
    return text;
}

std::string ToFileBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            bytes += static_cast<char>(unit - kEscapedByte);
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

void ShowPlainText(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
}

QString QText(std::string_view key, std::string_view defaultText) {
    return FromCp1251(LanguageText(key, defaultText));
}

QString QFormat(std::string_view key, std::initializer_list<QString> args) {
    std::vector<std::string> bytes;
    for (const QString& a : args) bytes.push_back(ToCp1251(a));
    return FromCp1251(LanguageFormat(key, bytes));
}

QMessageBox::StandardButton ShowMessageBox(const QString& text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons,
                                           const QString& title, QWidget* owner,
                                           QMessageBox::StandardButton defaultButton) {
    const QString caption =
        text.isEmpty() ? QStringLiteral("Kestrine UI") : QStringLiteral("Kestrine UI - ") + title;
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // The answers in the program's language (the unit words), where it has them.
    for (const auto& [button, key] :
         {std::pair{QMessageBox::Yes, "Yes"}, std::pair{QMessageBox::No, "No"}}) {
        const QString answer = QText(key);
        if (QAbstractButton* shown = box.button(button); shown && !answer.isEmpty()) {
            shown->setText(answer);
        }
    }
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetBusyPointer(bool on) {
    bool& shown = BusyShown();
    if (on == shown) return;
    shown = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void SelectNode(QAbstractItemView* view, const QModelIndex& index) {
    if (!view || !index.isValid()) return;
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
            tree->expand(parent);
        }
    }
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

QModelIndex NodeByIndex(QAbstractItemView* view, int row) {
    if (!view || !view->model()) return {};
    return view->model()->index(row, 0);
}

void SetListBackground(QAbstractItemView* view, std::string_view pictureName, bool bottomMargin) {
    QString file = QStringLiteral(":/settings/images/") +
                   QString::fromStdString(std::string(pictureName)).toLower() +
                   QStringLiteral(".png");
    QPixmap picture(file);
    if (picture.isNull()) {
        throw std::runtime_error("no list picture named \"" + std::string(pictureName) + "\"");
    }
    for (QObject* old :
         view->findChildren<QObject*>(ListBackground::kName, Qt::FindDirectChildrenOnly)) {
        view->viewport()->removeEventFilter(old);
        delete old;
    }
    auto* background = new ListBackground(view, std::move(picture), bottomMargin);
    view->viewport()->installEventFilter(background);
    view->viewport()->update();
}

void FillHorizontalGradient(QPainter& painter, const QRect& rect, QColor rightColor,
                            QColor leftColor) {
    const int width = rect.width();
    if (width <= 0 || rect.height() <= 0) return;
    QImage row(width, 1, QImage::Format_RGB32);
    auto channel = [width](int left, int right, int d) {
        return left + (right - left) * d / width;
    };
    for (int d = 0; d < width; ++d) {
        row.setPixel(d, 0,
                     qRgb(channel(leftColor.red(), rightColor.red(), d),
                          channel(leftColor.green(), rightColor.green(), d),
                          channel(leftColor.blue(), rightColor.blue(), d)));
    }
    painter.drawImage(QRect(rect.left(), rect.top(), width, rect.height()), row);
}

QColor ColorOfValue(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits == 0x1FFFFFFFu) return QColor(Qt::transparent);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        // The system colour indexes, by the palette role nearest to each.
        const QPalette palette = QApplication::palette();
        switch (bits & 0xFFu) {
            case 1:  // desktop
                return palette.color(QPalette::Dark);
            case 2:   // active caption
            case 13:  // highlight
            case 27:
                return palette.color(QPalette::Highlight);
            case 5:  // window
                return palette.color(QPalette::Base);
            case 6:   // window frame
            case 16:  // button shadow
                return palette.color(QPalette::Mid);
            case 7:   // menu text
            case 8:   // window text
            case 9:   // caption text
            case 18:  // button text
                return palette.color(QPalette::WindowText);
            case 14:  // highlighted text
                return palette.color(QPalette::HighlightedText);
            case 17:  // grey text
                return palette.color(QPalette::Disabled, QPalette::Text);
            case 20:  // button highlight
                return palette.color(QPalette::Light);
            case 21:  // dark shadow
                return palette.color(QPalette::Shadow);
            case 23:  // tool-tip text
                return palette.color(QPalette::ToolTipText);
            case 24:  // tool-tip background
                return palette.color(QPalette::ToolTipBase);
            default:  // scroll bar, menu, button face and the rest
                return palette.color(QPalette::Button);
        }
    }
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

std::int32_t ValueOfColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

int TSystemImages::IndexOf(const std::string& path) {
    // The file is asked for by its bytes: a name that is not UTF-8 has no QString that
    // Qt would turn back into it.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return -1;
    const bool folder = S_ISDIR(info.st_mode);
    static const QMimeDatabase mimes;
    QByteArray head;
    if (S_ISREG(info.st_mode)) {
        // Non-blocking, and only regular files: nothing here can stall the window.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0) {
            head.resize(4096);
            const ssize_t got = ::read(fd, head.data(), static_cast<std::size_t>(head.size()));
            head.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
            ::close(fd);
        }
    }
    const std::string fileName = path.substr(path.rfind('/') + 1);
    const QMimeType type = folder ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                  : mimes.mimeTypeForFileNameAndData(FromFileBytes(fileName), head);
    QString name = type.iconName();
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        name = type.genericIconName();
        icon = QIcon::fromTheme(name);
    }
    if (icon.isNull()) {
        // A desktop without an icon theme still has the style's file icon; without it
        // every picture would count as a file nobody can show (no preview, and the icon
        // of an unrecognised type).
        static const QFileIconProvider provider;
        name = QStringLiteral("kestrine-fallback-") +
               (folder ? QStringLiteral("folder") : QStringLiteral("file"));
        icon = provider.icon(folder ? QAbstractFileIconProvider::Folder
                                    : QAbstractFileIconProvider::File);
    }
    if (icon.isNull()) return -1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<int>(i);
    }
    names_.push_back(name);
    icons_.push_back(icon);
    return static_cast<int>(icons_.size()) - 1;
}

QIcon TSystemImages::Icon(int index) const {
    if (index < 0 || index >= Count()) return {};
    return icons_[static_cast<std::size_t>(index)];
}

TSystemImages& SystemImages() {
    static TSystemImages images;
    return images;
}

int SystemIconIndex(const std::string& path) {
    return SystemImages().IndexOf(path);
}

}  // namespace kestrine::settings

namespace kestrine::settings {

QString QtFileFilter(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace kestrine::settings
