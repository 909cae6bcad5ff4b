// The interface look: theme, flat menus and the desktop's own drawing, stored
// under the subkey "View", and the rules the start-up look and the theme dialog
// apply to the stored values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/setting_access.h"

namespace kestrine::settings {

inline constexpr std::string_view kEnableXPStylesValue = "EnableXPStyles";
inline constexpr std::string_view kFlatMenuStylesValue = "FlatMenuStyles";
inline constexpr std::string_view kCurrentThemeValue = "CurrentTheme";
inline constexpr std::string_view kFallbackTheme = "Office2003";

// The registered themes, in registration order.
const std::vector<std::string>& RegisteredThemes();

enum class FlatMenuMode { Automatic = 0, Always = 1, Never = 2 };

// Stores the dialog's choice (the values are read with ReadViewSettings of
// dialog_settings.h); no theme name is written when `theme` is empty.
void StoreViewChoice(const SettingAccess& store, bool enableXPStyles, int flatMenuItem,
                     std::string_view theme);

// 1 always, 2 never, anything else automatic.
FlatMenuMode FlatMenuModeOf(std::int32_t stored);
// The registered spelling of a stored name (letter case ignored), else the fallback.
std::string ThemeToApply(std::string_view stored, const std::vector<std::string>& registered);

// The dialog's list: the names sorted without regard to letter case.
std::vector<std::string> SortedThemeNames(const std::vector<std::string>& registered);
// The row the dialog selects for a stored name ("Office2003" when none is stored):
// its row found without regard to case, else row 0; -1 for an empty list.
int ThemeRow(const std::vector<std::string>& sortedNames, std::string_view stored);
// The flat-menu item shown for a stored value: 0..2 as stored, anything else 0.
int FlatMenuItem(std::int32_t stored);

}  // namespace kestrine::settings
