// THotKeyEx: a read-only line in which the user defines a shortcut by pressing it. It
// keeps the last complete combination pressed; a modifier pressed and released alone
// clears it. Shows the value's text form.
#pragma once

#include <QLineEdit>
#include <cstdint>

#include "common/shortcut.h"

namespace kestrine::settings {

class THotKeyEx : public QLineEdit {
    Q_OBJECT

  public:
    explicit THotKeyEx(QWidget* parent = nullptr);

    // 0 when the stored value is 0 or a lone Shift, Ctrl or Alt (16..18).
    std::uint16_t GetShortCut() const;
    // Nothing happens when the value is already stored; otherwise the text and the
    // fields follow and `changed` is raised once.
    void SetShortCut(std::uint16_t value);
    // The same without the notification.
    void SetShortCutQuietly(std::uint16_t value);

  signals:
    void changed();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool Store(std::uint16_t value);

    std::uint16_t shortCut_ = 0;
    std::uint16_t key_ = 0;
    Modifiers shift_;
};

}  // namespace kestrine::settings
