/*
 * Groups the flat action list into categories for a tree and decides which key an action may take.
 * A node's category and row are turned back into an action index by ActionOfNode, and that index
 * is what the owner search and TakeShortCut work with. The keys stay in the caller's array, where
 * TakeShortCut changes them in place.
 */
#include "settings/services/shortcut_tree.h"

#include "common/engine_text.h"
#include "common/shortcut.h"

namespace kestrine::settings {

std::vector<ShortCutCategory> BuildShortCutCategories(const std::vector<std::string>& categories) {
    std::vector<ShortCutCategory> tree;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // Testing i == 0 first keeps categories[i - 1] in range and gives back() an element. Texts
        // A, A, B, A make three runs, {0, 2}, {2, 1} and {3, 1}.
        if (i == 0 || categories[i] != categories[i - 1]) tree.push_back({i, 0});
        ++tree.back().actionCount;
    }
    return tree;
}

std::size_t ActionOfNode(const std::vector<ShortCutCategory>& categories, std::size_t category,
                         std::size_t row) {
    std::size_t before = 0;
    for (std::size_t c = 0; c < category && c < categories.size(); ++c) {
        before += categories[c].actionCount;
    }
    // For those runs, category 2 with row 0 gives 2 + 1 + 0 = 3. The caller keeps `row` below the
    // category's actionCount.
    return before + row;
}

std::optional<std::uint16_t> ShortCutOfCell(const TActionShortCuts& keys, int column) {
    if (column == kShortCutColumnPrimary) return keys.primary;
    if (column == kShortCutColumnSecondary) return keys.secondary;
    return std::nullopt;
}

std::string ShortCutCellText(const TActionShortCuts& keys, int column) {
    const auto value = ShortCutOfCell(keys, column);
    return value ? ShortCutText(*value) : std::string();
}

std::optional<std::size_t> FindShortCutOwner(std::span<const TActionShortCuts> actions,
                                             std::uint16_t value, std::size_t action) {
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // An action never conflicts with itself, so it may take a key it already holds in its
        // other column.
        if (i == action) continue;
        if (actions[i].primary == value || actions[i].secondary == value) return i;
    }
    return std::nullopt;
}

ShortCutEdit TakeShortCut(std::span<TActionShortCuts> actions, std::size_t action, int column,
                          std::uint16_t value) {
    if (value == 0 || action >= actions.size()) return {};
    // Ownership is checked before the column, so a key held elsewhere is refused even for column
    // 0.
    if (const auto owner = FindShortCutOwner(actions, value, action)) {
        return {ShortCutEdit::Outcome::Refused, *owner};
    }
    if (column == kShortCutColumnPrimary) {
        actions[action].primary = value;
    } else if (column == kShortCutColumnSecondary) {
        actions[action].secondary = value;
    } else {
        return {};
    }
    return {ShortCutEdit::Outcome::Assigned, action};
}

std::string ShortCutConflictText(std::string_view pattern, std::uint16_t value,
                                 std::string_view ownerCaption) {
    const std::string args[] = {"\"" + ShortCutText(value) + "\"",
                                "\"" + std::string(ownerCaption) + "\""};
    return FillTemplate(pattern, args);
}

}  // namespace kestrine::settings
