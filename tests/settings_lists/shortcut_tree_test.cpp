/*
 * Checks how the flat action table becomes a two-level shortcut tree, and how a key is given to an
 * action. Consecutive actions with equal category text form one tree row, stored as first index
 * and count, so a node's child index leads straight back to the action. The remaining tests turn
 * 16-bit key codes into cell texts and edit them in place, where a key held by another action is
 * refused and its owner is reported. The column number picks the field throughout: the action
 * column has no key of its own.
 */
#include "settings/services/shortcut_tree.h"

#include <gtest/gtest.h>

namespace kestrine::settings {
namespace {

// The trailing "01" opens a new row rather than joining the first one, because only neighbours are
// compared. Child 2 of row {3, 3} is action 3 + 2 = 5.
TEST(ShortCutTree, CategoriesAreRunsOfEqualTexts) {
    const std::vector<std::string> categories = {"01", "01", "02", "03", "03", "03", "01"};
    const auto tree = BuildShortCutCategories(categories);
    EXPECT_EQ(tree, (std::vector<ShortCutCategory>{{0, 2}, {2, 1}, {3, 3}, {6, 1}}));
    EXPECT_EQ(ActionOfNode(tree, 0, 1), 1u);
    EXPECT_EQ(ActionOfNode(tree, 2, 2), 5u);
    EXPECT_EQ(ActionOfNode(tree, 3, 0), 6u);
    // Without a language file every category is empty text: one row holds all actions.
    const auto single = BuildShortCutCategories(std::vector<std::string>(47));
    EXPECT_EQ(single, (std::vector<ShortCutCategory>{{0, 47}}));
    EXPECT_EQ(ActionOfNode(single, 0, 46), 46u);
    EXPECT_TRUE(BuildShortCutCategories({}).empty());
}

TEST(ShortCutTree, CellTexts) {
    // The modifiers sit in the high bits: 0xC074 is 0x4000 for Ctrl, 0x8000 for Alt and 0x74 for
    // F5.
    const TActionShortCuts keys{0xC074, 0x4041};
    EXPECT_EQ(ShortCutCellText(keys, kShortCutColumnPrimary), "Ctrl + Alt + F5");
    EXPECT_EQ(ShortCutCellText(keys, kShortCutColumnSecondary), "Ctrl + A");
    EXPECT_EQ(ShortCutCellText(keys, kShortCutColumnAction), "");
    EXPECT_EQ(ShortCutCellText({0, 0}, kShortCutColumnSecondary), "");
    EXPECT_EQ(ShortCutCellText({0, 0}, kShortCutColumnPrimary), "");
    EXPECT_EQ(ShortCutOfCell({5, 7}, kShortCutColumnAction), std::nullopt);
    // The action column gives no value at all, while a key column gives its number, so "no key
    // here" differs from "not a key cell".
    EXPECT_EQ(ShortCutOfCell({5, 7}, kShortCutColumnSecondary), std::optional<std::uint16_t>(7));
}

TEST(ShortCutTree, AKeyBelongsToOneActionOnly) {
    std::vector<TActionShortCuts> actions = {{0x4041, 0}, {0x4042, 0x2041}, {0, 0x70}};
    using Outcome = ShortCutEdit::Outcome;

    // Another action's secondary key is refused, naming the first owner in table order.
    auto edit = TakeShortCut(actions, 0, kShortCutColumnPrimary, 0x2041);
    EXPECT_EQ(edit.outcome, Outcome::Refused);
    EXPECT_EQ(edit.owner, 1u);
    // A refusal must leave the table as it was, so the old key is still there.
    EXPECT_EQ(actions[0].primary, 0x4041);
    edit = TakeShortCut(actions, 2, kShortCutColumnSecondary, 0x4041);
    EXPECT_EQ(edit.outcome, Outcome::Refused);
    EXPECT_EQ(edit.owner, 0u);

    // An action's own other key is accepted: primary and secondary may be equal.
    edit = TakeShortCut(actions, 1, kShortCutColumnPrimary, 0x2041);
    EXPECT_EQ(edit.outcome, Outcome::Assigned);
    EXPECT_EQ(actions[1], (TActionShortCuts{0x2041, 0x2041}));

    // 0x71 is held by nobody, so it goes into the empty secondary slot.
    edit = TakeShortCut(actions, 2, kShortCutColumnSecondary, 0x71);
    EXPECT_EQ(edit.outcome, Outcome::Assigned);
    EXPECT_EQ(actions[2].secondary, 0x71);

    // No key removes nothing; column 0 edits nothing.
    const auto before = actions;
    EXPECT_EQ(TakeShortCut(actions, 0, kShortCutColumnPrimary, 0).outcome, Outcome::Ignored);
    EXPECT_EQ(TakeShortCut(actions, 0, kShortCutColumnAction, 0x99).outcome, Outcome::Ignored);
    EXPECT_EQ(actions, before);
}

TEST(ShortCutTree, ConflictMessage) {
    EXPECT_EQ(
        ShortCutConflictText("The shortcut %s already belongs to the command %s", 0x4041, "Exit"),
        "The shortcut \"Ctrl + A\" already belongs to the command \"Exit\"");
    // An empty format stays empty, with neither name appended.
    EXPECT_EQ(ShortCutConflictText("", 0x4041, "Exit"), "");
}

}  // namespace
}  // namespace kestrine::settings
