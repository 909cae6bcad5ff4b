// The settings window's 47 actions as data. The index is part of the stored shortcut
// names ("Action №i - PrimaryShortCut"), so the order never changes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrine::settings {

inline constexpr int kActionCount = 47;
inline constexpr int kPageCount = 6;

// Indexes of the actions the window refers to by name.
enum ActionId : int {
    ActSettingsWall = 0,
    ActSettingsList,
    ActSettingsApps,
    ActSettingsShortCuts,
    ActSettingsOther,
    ActStatistic,
    ActClose,
    ActNextWall,
    ActPrevWall,
    ActStayOnTop,
    ActLanguages,
    ActTBXView,
    ActPreview,
    ActPreviewOrig,
    ActPreviewScale,
    ActPreviewResize,
    ActPreviewStretch,
    ActPreviewTopLeft,
    ActPreviewCenter,
    ActPreviewTile,
    ActPreviewFilterNearest,
    ActPreviewFilterDraft,
    ActPreviewFilterLinear,
    ActPreviewFilterCosine,
    ActPreviewFilterSpline,
    ActPreviewFilterLanczos,
    ActPreviewFilterMitchell,
    ActPreviewBackNormal,
    ActPreviewBackColor,
    ActPreviewBackPaint,
    ActWallsAddFiles,
    ActWallsAddDir,
    ActWallsUp,
    ActWallsDown,
    ActWallsDelete,
    ActWallsDeleteNonExists,
    ActWallsDeleteDuplicates,
    ActWallsClear,
    ActAppsAdd,
    ActAppsUp,
    ActAppsDown,
    ActAppsDelete,
    ActAppsClear,
    ActHelp,
    ActHomePage,
    ActReport,
    ActAbout,
};

// When an action is enabled.
enum class EnableRule {
    Always,
    WallsNotEmpty,        // any page
    Page1,                // also: ActPreview is visible only there
    PreviewShownOnPage1,  // ActPreview checked and page 1
    Page1WallSelected,
    Page1WallHasAbove,
    Page1WallHasBelow,
    Page1WallsNotEmpty,
    Page2,
    Page2AppSelected,
    Page2AppHasAbove,
    Page2AppHasBelow,
    Page2AppsNotEmpty,
};

enum class CheckKind { None, Toggle, Radio };

struct ActionInfo {
    std::string_view name;
    int category;            // 1..6, the n of "Category" + n
    std::uint16_t shortCut;  // built-in primary shortcut (16-bit shortcut value), 0 none
    int tag;                 // page index, preview mode or filter; 0 where unused
    CheckKind check;
    int group;     // radio group 1..5, 0 otherwise
    bool checked;  // initial check mark
    EnableRule enable;
};

std::span<const ActionInfo, kActionCount> ActionTable();
const ActionInfo& Action(int index);

// What the enable rules look at.
struct ActionContext {
    int page = 0;  // the page shown; -1 when none is
    bool previewChecked = true;
    int wallCount = 0;
    int wallSelected = -1;  // selected row, -1 none
    int appCount = 0;
    int appSelected = -1;
};

bool ActionEnabled(const ActionInfo& action, const ActionContext& context);
// Only ActPreview hides itself off page 1; every other action is always visible.
bool ActionVisible(const ActionInfo& action, const ActionContext& context);

// "Category" + n.
std::string CategoryKey(int category);

// Names under "ShortCuts": "Action №" + i + " - PrimaryShortCut" / " - SecondaryShortCut".
// The store keeps names as UTF-8 text, so "№" is U+2116.
std::string PrimaryShortCutName(int index);
std::string SecondaryShortCutName(int index);

// The main menu: each submenu's component name and its items, -1 for a separator.
struct MenuLayout {
    std::string_view name;
    std::span<const int> items;
};
std::span<const MenuLayout> MainMenuLayout();
// "MenuWalls" shows only on page 1, "MenuApps" only on page 2; the others always.
bool SubmenuVisible(std::string_view menuName, int page);

}  // namespace kestrine::settings
