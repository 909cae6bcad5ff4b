// Everything the settings window loads when it opens and saves when it closes, as
// plain values: the pages bind their controls to it, LoadSettings fills it from the
// store and the list file, SaveSettings writes it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/shortcut.h"
#include "settings/services/action_table.h"
#include "settings/services/file_info.h"

namespace kestrine::settings {

// Item counts of the combo boxes; an index outside 0..count-1 is "no selection" (-1).
inline constexpr int kChangeTypeItems = 3;
inline constexpr int kIntervalTypeItems = 3;
inline constexpr int kFilterItems = 7;
inline constexpr int kLargeViewTypeItems = 5;
inline constexpr int kSmallViewTypeItems = 7;
inline constexpr int kPriorityItems = 6;
inline constexpr int kTrayClickActionItems = 3;
inline constexpr int kMonitorModeItems = 4;
inline constexpr int kMonitorModeOwnPictures = 3;
// A column width that was never stored, neither read nor written.
inline constexpr std::int32_t kColumnWidthUnstored = -1;
// Both up-downs of the window run from 1 to 60.
inline constexpr int kUpDownMin = 1;
inline constexpr int kUpDownMax = 60;
// The preview scale in percent, as the preview popup's spin item offers it.
inline constexpr int kPreviewScaleMin = 5;
inline constexpr int kPreviewScaleMax = 500;

struct TActionShortCuts {
    std::uint16_t primary = 0;
    std::uint16_t secondary = 0;  // the one secondary entry; 0 for none
    bool operator==(const TActionShortCuts&) const = default;
};

// Where the dockable preview panel is: docked (in the dock named `dock`) or floating.
struct TPanelPlacement {
    std::string dock = "DockRight";                             // "None" when it floats
    std::int32_t top = 0, left = 0, width = 200, height = 300;  // docked geometry
    std::int32_t dockPos = 0, dockRow = 0;
    std::int32_t floatingTop = 0, floatingLeft = 0, floatingWidth = 200, floatingHeight = 300;
    bool operator==(const TPanelPlacement&) const = default;
};

std::array<TActionShortCuts, kActionCount> BuiltInShortCuts();

struct TSettingsState {
    // The window.
    std::int32_t activePage = 0;  // as stored; outside 0..5 no page is shown
    bool stayOnTop = false;
    bool preview = true;

    // Page 0. Combo values are item indexes, -1 for no selection.
    std::int32_t changeType = 2;
    std::int32_t intervalType = 1;
    std::int32_t intervalValue = 3;
    std::int32_t filter = 5;
    std::int32_t backColor = 0;      // 0x00BBGGRR, or 0xFF000000 + a system colour index
    std::int32_t largeViewItem = 4;  // item of the five-item box (see LargeViewItemOfCode)
    std::int32_t smallViewType = 6;
    StoredHotKey showUI, prevWall, nextWall;
    bool playSound = false;
    std::string soundFile;
    bool taskBarSize = true;

    // Page 1 and its preview.
    std::vector<TFileInfo> wallpapers;
    // The plain list file existed but could not be read: it is left alone at save.
    bool wallpaperListUnreadable = false;
    // The Size column has no built-in width: the window fits its widest size to its font.
    std::vector<std::int32_t> wallpaperColumns{40, 100, 200, kColumnWidthUnstored};
    TPanelPlacement previewPanel;
    double previewScale = 1.0;
    std::int32_t scaleMode = 3;         // 0 actual size, 1 stretch, 2 free scale, 3 fit
    std::int32_t bitmapAlign = 1;       // 0 top left, 1 centre, 2 tile
    std::int32_t stretchFilter = 0;     // 0 nearest .. 6 Mitchell
    std::int32_t previewBackColor = 0;  // 0 normal, 1 colour, 2 checker board

    // Page 2.
    std::vector<TFileInfo> applications;
    std::vector<std::int32_t> applicationColumns{40, 140, 300, 70};

    // Page 3: both shortcuts of every action, in table order.
    std::array<TActionShortCuts, kActionCount> shortCuts = BuiltInShortCuts();

    // Page 4.
    std::int32_t corePriority = 5;
    std::int32_t uiPriority = 2;
    std::int32_t trayClickAction = 1;
    // Several monitors: 0 one canvas, 1 each its own, 2 spanned, 3 each its own picture.
    std::int32_t monitorMode = 1;
    bool matchOrientation = true;  // with 3: a portrait monitor takes a portrait picture
    bool changeOnStartup = true;
    bool closeAfterChange = false;
    bool showBaloons = true;
    bool autoStartup = false;
    bool useTimeOut = true;
    std::int32_t timeOutValue = 60;

    // Page 5.
    std::vector<std::int32_t> statisticColumns{250, 300};
};

}  // namespace kestrine::settings
