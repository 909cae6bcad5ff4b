#include "settings/app/hot_key_edit.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>

#include "settings/app/key_table.h"

namespace kestrine::settings {
namespace {

bool IsModifierKey(std::uint32_t key) {
    return key >= 16 && key <= 18;
}

}  // namespace

THotKeyEx::THotKeyEx(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // No pointer of its own: the arrow, not the text beam of an edit.
    setCursor(Qt::ArrowCursor);
}

std::uint16_t THotKeyEx::GetShortCut() const {
    return shortCut_ == 0 || IsModifierKey(shortCut_) ? 0 : shortCut_;
}

bool THotKeyEx::Store(std::uint16_t value) {
    if (value == shortCut_) return false;
    shortCut_ = value;
    key_ = static_cast<std::uint16_t>(value & ~kShortCutModifierBits);
    shift_ = ModifiersOf(value);
    setText(QString::fromStdString(KeyText(key_, shift_)));
    return true;
}

void THotKeyEx::SetShortCut(std::uint16_t value) {
    if (Store(value)) emit changed();
}

void THotKeyEx::SetShortCutQuietly(std::uint16_t value) {
    Store(value);
}

bool THotKeyEx::event(QEvent* event) {
    // While it has the focus every key is the user's new shortcut, not a command.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // Tab and Shift+Tab would move the focus before keyPressEvent saw them.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void THotKeyEx::keyPressEvent(QKeyEvent* event) {
    const std::uint32_t key =
        VirtualKeyOf(event->key(), event->modifiers(), event->nativeScanCode());
    if (key != 0 && !IsModifierKey(key)) {
        const Qt::KeyboardModifiers m = event->modifiers();
        const Modifiers held{m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier),
                             m.testFlag(Qt::AltModifier)};
        SetShortCut(static_cast<std::uint16_t>(ShortCutValue(key, held)));
    } else {
        SetShortCut(0);
    }
    event->accept();
}

void THotKeyEx::keyReleaseEvent(QKeyEvent* event) {
    if (key_ == 0 || IsModifierKey(key_)) SetShortCut(0);
    event->accept();
}

void THotKeyEx::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

}  // namespace kestrine::settings
