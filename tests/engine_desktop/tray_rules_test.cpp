/*
 * Checks the tray rules that need no widget: which items the two menus hold, what a click on the
 * icon means and when a resting pointer opens a window. The menu and click tests compare plain
 * function results with tables. The hover tests run a rule on a fake timer: a pointer report
 * starts it, the clock is advanced by hand, and the cursor position is read when the timer fires.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/hover_rule.h"
#include "engine/core/tray_menus.h"
#include "platform/fake/fake_desktop.h"
#include "tests/engine/support.h"

namespace kestrine::engine {
namespace {

TEST(TrayMenus, ItemsKeysAndActionsInTheirPositions) {
    struct Row {
        const char* key;
        TrayCommand command;
    };
    const std::vector<Row> tray{
        {"Main.NextWall", TrayCommand::NextWall},     {nullptr, TrayCommand::None},
        {"Main.StopMusic", TrayCommand::StopMusic},   {"Main.Info", TrayCommand::ShowInfo},
        {"Main.Settings", TrayCommand::ShowSettings}, {"Main.Help", TrayCommand::OpenHelp},
        {"Main.About", TrayCommand::ShowAbout},       {"Main.Exit", TrayCommand::Exit}};
    // trayIds[i] is the position in the menu of row i above: the row with a null key is position
    // 2, a separator. Positions are fixed, so an inserted item shifts the ones after it and breaks
    // this list.
    const std::vector<int> trayIds{0, 2, 3, 5, 7, 9, 10, 12};
    const auto items = TrayMenuItems();
    ASSERT_EQ(items.size(), 13u);
    for (std::size_t i = 0; i < tray.size(); ++i) {
        const TrayMenuItem& item = items[std::size_t(trayIds[i])];
        EXPECT_STREQ(item.captionKey ? item.captionKey : "", tray[i].key ? tray[i].key : "")
            << "id " << trayIds[i];
        EXPECT_EQ(item.command, tray[i].command) << "id " << trayIds[i];
    }
    for (int separator : {2, 4, 6, 8, 11}) EXPECT_TRUE(items[std::size_t(separator)].separator());
    EXPECT_EQ(items[1].command, TrayCommand::PrevWall);

    const auto pause = PauseMenuItems();
    ASSERT_EQ(pause.size(), 5u);
    EXPECT_STREQ(pause[kCountdownItem].builtInCaption, "Таймаут");
    EXPECT_EQ(pause[kCountdownItem].captionKey, nullptr);
    EXPECT_EQ(pause[2].command, TrayCommand::CancelPause);
    EXPECT_STREQ(pause[2].captionKey, "Main.CancelTimeOut");
    EXPECT_EQ(pause[4].command, TrayCommand::Exit);
}

TEST(TrayMenus, SoundItemsShowOnlyWhileASoundPlays) {
    const auto items = TrayMenuItems();
    for (bool playing : {false, true}) {
        std::vector<int> visible;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (ItemVisible(items[i], playing)) visible.push_back(int(i));
        // Without a sound, positions 2 and 3 disappear together: the separator and the stop item
        // below it, so two separators do not meet.
        const std::vector<int> want =
            playing ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                    : std::vector<int>{0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_EQ(visible, want) << "playing " << playing;
    }
    EXPECT_EQ(MenuToShow(true), TrayMenuKind::Pause);
    EXPECT_EQ(MenuToShow(false), TrayMenuKind::Tray);
}

TEST(TrayMenus, CaptionsComeFromTheLanguageFileOnly) {
    // An empty entry stands for a key the language file lacks, because this table answers an
    // absent key with the key in angle brackets.
    test::TableTexts texts;
    texts.table["Main.NextWall"] = "Next wallpaper";
    texts.table["Main.Exit"] = "";
    EXPECT_EQ(ItemCaption(TrayMenuItems()[0], texts), "Next wallpaper");
    // A key the file lacks leaves the item without a caption.
    EXPECT_EQ(ItemCaption(TrayMenuItems()[12], texts), "");
    EXPECT_EQ(ItemCaption(PauseMenuItems()[kCountdownItem], texts), "Таймаут");
}

TEST(TrayClicks, ButtonActionSettingCtrlAndPause) {
    struct Case {
        MouseButton button;
        int32_t action;
        bool ctrl;
        bool pause;
        TrayCommand want;
    };
    // Ctrl reverses only the wallpaper change; with action 0 or 2 it has no effect. Actions 7 and
    // -1 are outside the known values and act as 1. The middle button ignores the setting and does
    // nothing in the pause, while the right button opens a menu in either state.
    const Case cases[] = {
        {MouseButton::Left, 1, false, false, TrayCommand::NextWall},
        {MouseButton::Left, 1, true, false, TrayCommand::PrevWall},
        {MouseButton::Left, 7, false, false, TrayCommand::NextWall},
        {MouseButton::Left, 7, true, false, TrayCommand::PrevWall},
        {MouseButton::Left, -1, false, false, TrayCommand::NextWall},
        {MouseButton::Left, 0, true, false, TrayCommand::ShowSettings},
        {MouseButton::Left, 2, true, false, TrayCommand::ShowInfo},
        // Manual changes work during the pause too.
        {MouseButton::Left, 1, false, true, TrayCommand::NextWall},
        {MouseButton::Middle, 1, false, false, TrayCommand::ShowInfo},
        {MouseButton::Middle, 0, true, false, TrayCommand::ShowInfo},
        {MouseButton::Middle, 1, false, true, TrayCommand::None},
        {MouseButton::Right, 1, false, false, TrayCommand::PopupMenu},
        {MouseButton::Right, 1, false, true, TrayCommand::PopupMenu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClickCommand(c.button, c.action, c.ctrl, c.pause), c.want)
            << "button " << int(c.button) << " action " << c.action << " ctrl " << c.ctrl
            << " pause " << c.pause;
}

struct HoverRig {
    platform::fake::Timeline clock;
    platform::fake::ManualTimer timer{clock, 1};
    ScreenPoint cursor;
    bool pause = false;
    int shown = 0;
    // The rule is declared after the timer it is given, and its callbacks read the fields of this
    // rig, so a test can change the cursor or pause at a moment it chooses before the tick.
    HoverRule rule{timer,
                   {[this] { return cursor; }, [this] { return pause; }, [this] { ++shown; }}};
    HoverRig() {
        clock.add(timer);
        timer.onTick = [this] { rule.onTick(); };
    }
};

TEST(HoverRule, RestingOpensMovingClickingOrPausingDoesNot) {
    struct Case {
        const char* what;
        ScreenPoint reported;
        ScreenPoint atTick;
        bool click;
        bool pause;
        int want;
    };
    // The tolerance is 3 pixels on each axis, not a straight distance: 3 off on both is about 4.2
    // away and still opens, while 4 on one axis does not.
    const Case cases[] = {
        {"rest", {100, 200}, {100, 200}, false, false, 1},
        {"3 px off", {100, 200}, {103, 197}, false, false, 1},
        {"4 px right", {100, 200}, {104, 200}, false, false, 0},
        {"4 px up", {100, 200}, {100, 196}, false, false, 0},
        {"clicked", {100, 200}, {100, 200}, true, false, 0},
        {"pause", {100, 200}, {100, 200}, false, true, 0},
    };
    for (const Case& c : cases) {
        HoverRig rig;
        rig.pause = c.pause;
        rig.rule.onPointerOverIcon(c.reported);
        // The timer starts even in the pause; the pause suppresses only the window.
        EXPECT_TRUE(rig.timer.running()) << c.what;
        rig.clock.advanceBy(1000);
        if (c.click) rig.rule.onButtonReleased();
        rig.cursor = c.atTick;
        rig.clock.advanceBy(kHoverMs);
        EXPECT_EQ(rig.shown, c.want) << c.what;
        EXPECT_FALSE(rig.timer.running()) << c.what;
        // One rest, one window: nothing more without another report.
        rig.clock.advanceBy(3 * kHoverMs);
        EXPECT_EQ(rig.shown, c.want) << c.what;
    }
}

TEST(HoverRule, LaterReportsMoveThePointButNotTheDeadline) {
    HoverRig rig;
    rig.rule.onPointerOverIcon({10, 10});
    rig.clock.advanceBy(2000);
    rig.rule.onPointerOverIcon({30, 10});
    // If the point had not moved, the cursor would be 20 pixels off and nothing would open. If the
    // second report had restarted the timer, the deadline would lie 2000 ms past the end of this
    // test.
    rig.cursor = {30, 10};
    rig.clock.advanceBy(kHoverMs - 2000);
    EXPECT_EQ(rig.shown, 1);
}

}  // namespace
}  // namespace kestrine::engine
