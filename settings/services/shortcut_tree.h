// The shortcuts page as data: the actions grouped into categories in table order,
// the texts of the cells, and the rule that a key belongs to one action only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/services/settings_state.h"

namespace kestrine::settings {

inline constexpr int kShortCutColumnAction = 0;
inline constexpr int kShortCutColumnPrimary = 1;
inline constexpr int kShortCutColumnSecondary = 2;

// A run of consecutive actions with the same category text.
struct ShortCutCategory {
    std::size_t firstAction = 0;
    std::size_t actionCount = 0;

    bool operator==(const ShortCutCategory&) const = default;
};

// A new category starts wherever an action's category text differs from the previous
// action's; the first action always opens one.
std::vector<ShortCutCategory> BuildShortCutCategories(const std::vector<std::string>& categories);
// The action of the row-th child of a category: the actions of all earlier categories
// plus the row.
std::size_t ActionOfNode(const std::vector<ShortCutCategory>& categories, std::size_t category,
                         std::size_t row);

// Columns 1 and 2 of an action row; empty for no shortcut.
std::string ShortCutCellText(const TActionShortCuts& keys, int column);
// What the editor is loaded with for a cell; nothing for column 0.
std::optional<std::uint16_t> ShortCutOfCell(const TActionShortCuts& keys, int column);

// The first action in table order, other than `action`, that holds `value` as its
// primary or secondary shortcut.
std::optional<std::size_t> FindShortCutOwner(std::span<const TActionShortCuts> actions,
                                             std::uint16_t value, std::size_t action);

struct ShortCutEdit {
    enum class Outcome { Ignored, Refused, Assigned };
    Outcome outcome = Outcome::Ignored;
    std::size_t owner = 0;  // the action that holds the key, when refused
};
// A key taken in the editor for `column` of `action`. No key (0) changes nothing, since
// a shortcut cannot be removed here; a key another action holds is refused.
ShortCutEdit TakeShortCut(std::span<TActionShortCuts> actions, std::size_t action, int column,
                          std::uint16_t value);

// The status-bar text of a refusal: the pattern of "ShortCutAlreadyAssigned" with the
// key's text and the owner's caption, each in double quotes.
std::string ShortCutConflictText(std::string_view pattern, std::uint16_t value,
                                 std::string_view ownerCaption);

}  // namespace kestrine::settings
