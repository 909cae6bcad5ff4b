// The action table as data: order, names, categories, built-in shortcuts, tags, groups
// and the enable rules per page; the menus' layout and visibility.
#include <gtest/gtest.h>

#include "common/shortcut.h"
#include "settings/services/action_table.h"

namespace kestrine::settings {
namespace {

// An action's number is its index in this table and is also part of its stored shortcut's name, so
// moving a row would attach saved shortcuts to another action.
TEST(ActionTable, OrderCategoriesAndShortCutsAsStored) {
    const auto table = ActionTable();
    ASSERT_EQ(table.size(), 47u);
    EXPECT_EQ(table[0].name, "ActSettingsWall");
    EXPECT_EQ(table[ActNextWall].name, "ActNextWall");
    EXPECT_EQ(table[ActPreviewFilterMitchell].name, "ActPreviewFilterMitchell");
    EXPECT_EQ(table[46].name, "ActAbout");
    // Category runs: 7 window actions, 6 view, 17 preview, 8 list, 5 applications, 4 help.
    const int runs[] = {7, 6, 17, 8, 5, 4};
    // Runs on across the categories instead of restarting: category 1 covers indices 0 to 6 and
    // category 2 starts at 7. The six runs add up to the 47 rows checked above.
    int at = 0;
    for (int category = 1; category <= 6; ++category) {
        for (int i = 0; i < runs[category - 1]; ++i, ++at) {
            EXPECT_EQ(table[at].category, category) << at;
        }
    }
    struct Key {
        int action;
        const char* text;
    };
    // Compared as display text rather than as key codes, so a wrong modifier is readable in the
    // failure output. The last two rows have no built-in key and must give empty text.
    const Key keys[] = {
        {ActSettingsWall, "Alt + 1"},
        {ActStatistic, "Alt + 6"},
        {ActClose, "Alt + X"},
        {ActNextWall, "Ctrl + ]"},
        {ActPrevWall, "Ctrl + ["},
        {ActStayOnTop, "Alt + A"},
        {ActWallsAddFiles, "Ctrl + O"},
        {ActWallsAddDir, "Alt + O"},
        {ActWallsUp, "Ctrl + Up Arrow"},
        {ActWallsDelete, "Delete"},
        {ActWallsClear, "Ctrl + Delete"},
        {ActAppsAdd, "Shift + O"},
        {ActAppsDown, "Shift + Down Arrow"},
        {ActAppsDelete, "Shift + Delete"},
        {ActHelp, "F1"},
        {ActHomePage, "Ctrl + H"},
        {ActReport, "Ctrl + M"},
        {ActAbout, "Ctrl + F1"},
        {ActPreview, ""},
        {ActAppsClear, ""},
    };
    for (const Key& k : keys) EXPECT_EQ(ShortCutText(table[k.action].shortCut), k.text) << k.action;
}

TEST(ActionTable, TagsGroupsAndInitialChecks) {
    const auto t = ActionTable();
    for (int page = 0; page < 6; ++page) {
        // The six page actions carry their page number as tag and share radio group 1.
        EXPECT_EQ(t[page].tag, page);
        EXPECT_EQ(t[page].group, 1);
    }
    EXPECT_TRUE(t[ActSettingsWall].checked);
    // The tags don't follow the order of these lines: Stretch is 1, between Orig at 0 and Scale at
    // 2, so a tag can't be derived from the position here.
    EXPECT_EQ(t[ActPreviewOrig].tag, 0);
    EXPECT_EQ(t[ActPreviewScale].tag, 2);
    EXPECT_EQ(t[ActPreviewResize].tag, 3);
    EXPECT_EQ(t[ActPreviewStretch].tag, 1);
    EXPECT_TRUE(t[ActPreviewResize].checked);
    EXPECT_TRUE(t[ActPreviewCenter].checked);
    EXPECT_TRUE(t[ActPreviewBackNormal].checked);
    // Relies on the seven filter actions standing next to each other in the table, so that adding
    // f to the first one reaches each in turn.
    for (int f = 0; f < 7; ++f) {
        EXPECT_EQ(t[ActPreviewFilterNearest + f].tag, f);
        EXPECT_EQ(t[ActPreviewFilterNearest + f].group, 4);
    }
    EXPECT_EQ(t[ActStayOnTop].check, CheckKind::Toggle);
    EXPECT_EQ(t[ActPreview].check, CheckKind::Toggle);
    EXPECT_EQ(t[ActNextWall].check, CheckKind::None);
    // Exactly one initially checked action in each radio group.
    for (int group = 1; group <= 5; ++group) {
        int checked = 0;
        // The comparison yields 0 or 1, so the sum counts the checked actions of the group.
        for (const ActionInfo& a : t) checked += a.group == group && a.checked;
        // Group 4, the filters, is the exception to the rule above and starts with nothing
        // checked.
        EXPECT_EQ(checked, group == 4 ? 0 : 1) << group;
    }
}

TEST(ActionTable, EnableRulesPerPageAndSelection) {
    struct Case {
        int action;
        ActionContext context;
        bool enabled;
    };
    // The context values are, in order, the page, whether the preview is shown, then row count and
    // selected row for the wallpapers and the same pair for the applications. A selected row of -1
    // means none, so walls3sel2 is the last of three wallpapers.
    const ActionContext page0{0, true, 0, -1, 0, -1};
    const ActionContext walls3sel0{1, true, 3, 0, 0, -1};
    const ActionContext walls3sel2{1, true, 3, 2, 0, -1};
    const ActionContext walls0{1, true, 0, -1, 0, -1};
    const ActionContext noPreview{1, false, 3, 1, 0, -1};
    const ActionContext apps2sel1{2, true, 0, -1, 2, 1};
    const ActionContext apps2none{2, true, 0, -1, 2, -1};
    const Case cases[] = {
        {ActNextWall, page0, false},
        {ActNextWall, walls3sel0, true},
        {ActPrevWall, ActionContext{4, true, 1, -1, 0, -1}, true},
        {ActClose, page0, true},
        {ActAbout, ActionContext{-1}, true},
        {ActPreview, page0, false},
        {ActPreview, walls0, true},
        {ActPreviewTile, walls0, true},
        {ActPreviewTile, noPreview, false},
        {ActPreviewTile, page0, false},
        {ActWallsAddFiles, walls0, true},
        {ActWallsAddFiles, apps2sel1, false},
        {ActWallsUp, walls3sel0, false},
        {ActWallsUp, walls3sel2, true},
        {ActWallsDown, walls3sel2, false},
        {ActWallsDown, walls3sel0, true},
        {ActWallsDelete, walls0, false},
        {ActWallsDelete, walls3sel0, true},
        {ActWallsClear, walls0, false},
        {ActWallsDeleteDuplicates, walls3sel0, true},
        {ActWallsDeleteNonExists, ActionContext{0, true, 3, 0, 0, -1}, false},
        {ActAppsAdd, apps2none, true},
        {ActAppsAdd, walls0, false},
        {ActAppsUp, apps2sel1, true},
        {ActAppsDown, apps2sel1, false},
        {ActAppsDelete, apps2none, false},
        {ActAppsClear, apps2none, true},
        {ActAppsClear, ActionContext{2, true, 0, -1, 0, -1}, false},
    };
    // The table pairs each rule with its boundary: with three rows, Up is off at row 0 and Down is
    // off at row 2. Next and previous depend on there being wallpapers and not on the page, while
    // the list actions need their own page too, even when the list has rows.
    for (const Case& c : cases) {
        EXPECT_EQ(ActionEnabled(Action(c.action), c.context), c.enabled)
            << Action(c.action).name << " on page " << c.context.page;
    }
    // Hidden and disabled are separate: on page 0 ActPreview disappears, whereas ActPreviewTile
    // stays visible although the table above has it disabled.
    EXPECT_FALSE(ActionVisible(Action(ActPreview), page0));
    EXPECT_TRUE(ActionVisible(Action(ActPreview), walls0));
    EXPECT_TRUE(ActionVisible(Action(ActPreviewTile), page0));
}

TEST(ActionTable, MenusInTheirOrderAndVisibility) {
    const auto menus = MainMenuLayout();
    // In the item lists below, -1 is no action index but marks a break between groups of commands.
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(menus[0].name, "MenuFile");
    EXPECT_EQ(std::vector<int>(menus[0].items.begin(), menus[0].items.end()),
              (std::vector<int>{0, 1, 2, 3, 4, 5, -1, ActClose}));
    EXPECT_EQ(std::vector<int>(menus[4].items.begin(), menus[4].items.end()),
              (std::vector<int>{ActHelp, -1, ActHomePage, ActReport, -1, ActAbout}));
    // Starts at -1, the value for no page, where both list submenus must be hidden as well.
    for (int page = -1; page < 6; ++page) {
        EXPECT_EQ(SubmenuVisible("MenuWalls", page), page == 1);
        EXPECT_EQ(SubmenuVisible("MenuApps", page), page == 2);
        EXPECT_TRUE(SubmenuVisible("MenuView", page));
    }
    // The bytes E2 84 96 are the numero sign in UTF-8. The literal is split because a hex escape
    // takes in every hex digit that follows, so "\x96" directly before "12" would be read as one
    // escape.
    EXPECT_EQ(PrimaryShortCutName(12),
              "Action \xE2\x84\x96"
              "12 - PrimaryShortCut");
    EXPECT_EQ(CategoryKey(5), "Category5");
}

}  // namespace
}  // namespace kestrine::settings
