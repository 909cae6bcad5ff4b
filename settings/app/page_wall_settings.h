// Page 0, "wallpaper settings": change order and interval, resampling filter,
// background colour, the two placements, the engine's three global hot keys, the sound
// after a change and the task-bar room.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "settings/app/color_box.h"
#include "settings/app/hot_key_edit.h"
#include "settings/app/page.h"

namespace kestrine::settings {

class TPageWallSettings : public TPage {
  public:
    TPageWallSettings(TPageHost& host, QWidget* parent = nullptr);

    void LoadPage(const TSettingsState& state) override;
    void SavePage(TSettingsState& state) override;

    // Called with each colour the user picks in the colour box.
    std::function<void(std::int32_t)> onBackColor;

    // The controls, by their component names.
    QComboBox* ChangeType;
    QComboBox* IntervalType;
    QSpinBox* IntervalValue;
    QComboBox* Filter;
    TColorBox* BackColor;
    QComboBox* LargeViewType;
    QComboBox* SmallViewType;
    THotKeyEx* ShowUI;
    THotKeyEx* PrevWall;
    THotKeyEx* NextWall;
    QCheckBox* WinInShowUI;
    QCheckBox* WinInPrevWall;
    QCheckBox* WinInNextWall;
    // Under Wayland, after each row: what the desktop bound ("DesktopKey" + row
    // name), or the command to bind with its copy button ("BindCommand",
    // "CopyCommand" + row name) under the note "HotKeysDesktopBinds".
    QLabel* HotKeysDesktopBinds = nullptr;
    // Where the desktop has a dialog for the keys it binds, the button that opens it.
    QPushButton* ConfigureDesktopKeys = nullptr;
    QCheckBox* PlaySound;
    QLineEdit* SoundFile;
    QPushButton* BrowseSoundFile;
    QCheckBox* TaskBarSize;

  private:
    void DesktopHotKeyRows(QGridLayout& layout, QWidget* keys);
    void PlaySoundClick();
    void BrowseSoundFileClick();
};

// Fills a combo box with the translated texts of its keys (an empty text where a key
// is missing) and selects `item` (-1: nothing).
void FillCombo(QComboBox* combo, std::initializer_list<std::string_view> keys, int item);

}  // namespace kestrine::settings
