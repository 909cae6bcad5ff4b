/*
 * Holds the fixed facts about the program's actions and main menus, and answers from them which
 * actions and menus are available at a given moment. An action is known by its position in the
 * table, and the menu layouts refer to actions by number. Nothing here keeps state: ActionEnabled
 * and ActionVisible work only from the action and the context passed in, so callers must ask again
 * whenever the page, a list or a selection changes.
 */
#include "settings/services/action_table.h"

#include <stdexcept>

namespace kestrine::settings {
namespace {

using enum EnableRule;
// Short names for the fifth value of the table rows.
constexpr CheckKind N = CheckKind::None;
constexpr CheckKind T = CheckKind::Toggle;
constexpr CheckKind R = CheckKind::Radio;

// Row order is the action's number, so a row inserted in the middle renumbers those after it. Too
// many rows fail to compile, but too few leave blank ones at the end. In R rows the sixth value, 1
// to 5, is shared by the rows of one group, and it is 0 in N and T rows. The fourth value is
// distinct within a group but doesn't always follow row order: in group 2 it runs 0, 2, 3, 1.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {"ActSettingsWall", 1, 32817, 0, R, 1, true, Always},
    {"ActSettingsList", 1, 32818, 1, R, 1, false, Always},
    {"ActSettingsApps", 1, 32819, 2, R, 1, false, Always},
    {"ActSettingsShortCuts", 1, 32820, 3, R, 1, false, Always},
    {"ActSettingsOther", 1, 32821, 4, R, 1, false, Always},
    {"ActStatistic", 1, 32822, 5, R, 1, false, Always},
    {"ActClose", 1, 32856, 0, N, 0, false, Always},
    {"ActNextWall", 2, 16605, 0, N, 0, false, WallsNotEmpty},
    {"ActPrevWall", 2, 16603, 0, N, 0, false, WallsNotEmpty},
    {"ActStayOnTop", 2, 32833, 0, T, 0, false, Always},
    {"ActLanguages", 2, 0, 0, N, 0, false, Always},
    {"ActTBXView", 2, 0, 0, N, 0, false, Always},
    {"ActPreview", 2, 0, 0, T, 0, false, Page1},
    {"ActPreviewOrig", 3, 0, 0, R, 2, false, PreviewShownOnPage1},
    {"ActPreviewScale", 3, 0, 2, R, 2, false, PreviewShownOnPage1},
    {"ActPreviewResize", 3, 0, 3, R, 2, true, PreviewShownOnPage1},
    {"ActPreviewStretch", 3, 0, 1, R, 2, false, PreviewShownOnPage1},
    {"ActPreviewTopLeft", 3, 0, 0, R, 3, false, PreviewShownOnPage1},
    {"ActPreviewCenter", 3, 0, 1, R, 3, true, PreviewShownOnPage1},
    {"ActPreviewTile", 3, 0, 2, R, 3, false, PreviewShownOnPage1},
    {"ActPreviewFilterNearest", 3, 0, 0, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterDraft", 3, 0, 1, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterLinear", 3, 0, 2, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterCosine", 3, 0, 3, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterSpline", 3, 0, 4, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterLanczos", 3, 0, 5, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewFilterMitchell", 3, 0, 6, R, 4, false, PreviewShownOnPage1},
    {"ActPreviewBackNormal", 3, 0, 0, R, 5, true, PreviewShownOnPage1},
    {"ActPreviewBackColor", 3, 0, 1, R, 5, false, PreviewShownOnPage1},
    {"ActPreviewBackPaint", 3, 0, 2, R, 5, false, PreviewShownOnPage1},
    {"ActWallsAddFiles", 4, 16463, 0, N, 0, false, Page1},
    {"ActWallsAddDir", 4, 32847, 0, N, 0, false, Page1},
    {"ActWallsUp", 4, 16422, 0, N, 0, false, Page1WallHasAbove},
    {"ActWallsDown", 4, 16424, 0, N, 0, false, Page1WallHasBelow},
    {"ActWallsDelete", 4, 46, 0, N, 0, false, Page1WallSelected},
    {"ActWallsDeleteNonExists", 4, 0, 0, N, 0, false, Page1WallsNotEmpty},
    {"ActWallsDeleteDuplicates", 4, 0, 0, N, 0, false, Page1WallsNotEmpty},
    {"ActWallsClear", 4, 16430, 0, N, 0, false, Page1WallsNotEmpty},
    {"ActAppsAdd", 5, 8271, 0, N, 0, false, Page2},
    {"ActAppsUp", 5, 8230, 0, N, 0, false, Page2AppHasAbove},
    {"ActAppsDown", 5, 8232, 0, N, 0, false, Page2AppHasBelow},
    {"ActAppsDelete", 5, 8238, 0, N, 0, false, Page2AppSelected},
    {"ActAppsClear", 5, 0, 0, N, 0, false, Page2AppsNotEmpty},
    {"ActHelp", 6, 112, 0, N, 0, false, Always},
    {"ActHomePage", 6, 16456, 0, N, 0, false, Always},
    {"ActReport", 6, 16461, 0, N, 0, false, Always},
    {"ActAbout", 6, 16496, 0, N, 0, false, Always},
}};

// Rejects both a negative index and one past the end, so an empty list has no selected row
// whatever the index says.
bool Selected(int selected, int count) {
    return selected >= 0 && selected < count;
}

// Not a valid action number: Action() throws on it, so code walking a layout must test for it
// first.
constexpr int kSeparator = -1;
constexpr int kFileItems[] = {ActSettingsWall,      ActSettingsList,  ActSettingsApps,
                              ActSettingsShortCuts, ActSettingsOther, ActStatistic,
                              kSeparator,           ActClose};
// The preview choices, the rows with 3 as their second value, are in none of these lists; only
// ActPreview itself is.
constexpr int kViewItems[] = {ActNextWall,  ActPrevWall, kSeparator, ActStayOnTop, kSeparator,
                              ActLanguages, kSeparator,  ActTBXView, kSeparator,   ActPreview};
constexpr int kWallsItems[] = {ActWallsAddFiles,
                               ActWallsAddDir,
                               kSeparator,
                               ActWallsUp,
                               ActWallsDown,
                               kSeparator,
                               ActWallsDelete,
                               ActWallsDeleteNonExists,
                               ActWallsDeleteDuplicates,
                               kSeparator,
                               ActWallsClear};
constexpr int kAppsItems[] = {ActAppsAdd, kSeparator,    ActAppsUp,  ActAppsDown,
                              kSeparator, ActAppsDelete, kSeparator, ActAppsClear};
constexpr int kHelpItems[] = {ActHelp, kSeparator, ActHomePage, ActReport, kSeparator, ActAbout};

// SubmenuVisible compares these names as text, so renaming MenuWalls or MenuApps here means
// changing it there too, or the menu would show on every page.
constexpr MenuLayout kMenus[] = {
    {"MenuFile", kFileItems}, {"MenuView", kViewItems}, {"MenuWalls", kWallsItems},
    {"MenuApps", kAppsItems}, {"MenuHelp", kHelpItems},
};

}  // namespace

// The span refers to a constant array that lives as long as the program, so it may be kept.
std::span<const ActionInfo, kActionCount> ActionTable() {
    return kActions;
}

const ActionInfo& Action(int index) {
    // Checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= kActionCount) throw std::out_of_range("no action of that index");
    return kActions[static_cast<std::size_t>(index)];
}

bool ActionEnabled(const ActionInfo& action, const ActionContext& c) {
    const bool page1 = c.page == 1;
    const bool page2 = c.page == 2;
    // Every wall or application rule but the first also requires its own page, so an action for
    // one list stays disabled while another page is open.
    switch (action.enable) {
        case Always:
            return true;
        case WallsNotEmpty:
            // No page is asked for, so the next and previous wallpaper actions work from anywhere
            // once the list has an entry.
            return c.wallCount > 0;
        case Page1:
            return page1;
        case PreviewShownOnPage1:
            // The preview choices need the preview switched on as well as page 1.
            return page1 && c.previewChecked;
        case Page1WallSelected:
            return page1 && Selected(c.wallSelected, c.wallCount);
        case Page1WallHasAbove:
            // With three wallpapers, rows 1 and 2 can move up but row 0 can't.
            return page1 && Selected(c.wallSelected, c.wallCount) && c.wallSelected > 0;
        case Page1WallHasBelow:
            // With three wallpapers, rows 0 and 1 can move down; for row 2 the test is 3 < 3,
            // which fails.
            return page1 && Selected(c.wallSelected, c.wallCount) &&
                   c.wallSelected + 1 < c.wallCount;
        case Page1WallsNotEmpty:
            return page1 && c.wallCount > 0;
        case Page2:
            return page2;
        case Page2AppSelected:
            return page2 && Selected(c.appSelected, c.appCount);
        case Page2AppHasAbove:
            // The same limits as for wallpapers, taken from the application list's own count and
            // selection.
            return page2 && Selected(c.appSelected, c.appCount) && c.appSelected > 0;
        case Page2AppHasBelow:
            return page2 && Selected(c.appSelected, c.appCount) && c.appSelected + 1 < c.appCount;
        case Page2AppsNotEmpty:
            return page2 && c.appCount > 0;
    }
    // Reached only by a value that is none of the rules above; such an action stays disabled.
    return false;
}

bool ActionVisible(const ActionInfo& action, const ActionContext& context) {
    // ActPreview disappears off page 1, where its rule would disable it anyway. The whole name is
    // compared, so ActPreviewOrig and the others that start alike remain visible.
    return action.name != "ActPreview" || context.page == 1;
}

std::string CategoryKey(int category) {
    return "Category" + std::to_string(category);
}

std::string PrimaryShortCutName(int index) {
    // The three escaped bytes are the numero sign in UTF-8, so the result has to be read as UTF-8.
    // The name contains the action's number and not its own name, so renumbering the table changes
    // which action a name stands for.
    return "Action \xE2\x84\x96" + std::to_string(index) + " - PrimaryShortCut";
}

std::string SecondaryShortCutName(int index) {
    return "Action \xE2\x84\x96" + std::to_string(index) + " - SecondaryShortCut";
}

std::span<const MenuLayout> MainMenuLayout() {
    return kMenus;
}

bool SubmenuVisible(std::string_view menuName, int page) {
    // Each of these two menus belongs to one page, so they never show together; any other name,
    // even an unknown one, counts as visible.
    if (menuName == "MenuWalls") return page == 1;
    if (menuName == "MenuApps") return page == 2;
    return true;
}

}  // namespace kestrine::settings
