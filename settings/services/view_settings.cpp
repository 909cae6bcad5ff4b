#include "settings/services/view_settings.h"

#include <algorithm>

#include "common/settings_schema.h"
#include "common/text1251.h"

namespace kestrine::settings {

const std::vector<std::string>& RegisteredThemes() {
    static const std::vector<std::string> themes = {"Default", "Dream", "Office2003", "OfficeXP"};
    return themes;
}

void StoreViewChoice(const SettingAccess& store, bool enableXPStyles, int flatMenuItem,
                     std::string_view theme) {
    store.WriteSettingBool(schema::kViewSubkey, kEnableXPStylesValue, enableXPStyles);
    store.WriteSettingInteger(schema::kViewSubkey, kFlatMenuStylesValue, flatMenuItem);
    if (!theme.empty()) store.WriteSettingString(schema::kViewSubkey, kCurrentThemeValue, theme);
}

FlatMenuMode FlatMenuModeOf(std::int32_t stored) {
    if (stored == 1) return FlatMenuMode::Always;
    if (stored == 2) return FlatMenuMode::Never;
    return FlatMenuMode::Automatic;
}

std::string ThemeToApply(std::string_view stored, const std::vector<std::string>& registered) {
    for (const std::string& name : registered) {
        if (SameText1251(name, stored)) return name;
    }
    return std::string(kFallbackTheme);
}

std::vector<std::string> SortedThemeNames(const std::vector<std::string>& registered) {
    std::vector<std::string> names = registered;
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareText1251(a, b) < 0;
    });
    return names;
}

int ThemeRow(const std::vector<std::string>& sortedNames, std::string_view stored) {
    if (sortedNames.empty()) return -1;
    for (std::size_t i = 0; i < sortedNames.size(); ++i) {
        if (SameText1251(sortedNames[i], stored)) return static_cast<int>(i);
    }
    return 0;
}

int FlatMenuItem(std::int32_t stored) {
    return stored >= 0 && stored <= 2 ? stored : 0;
}

}  // namespace kestrine::settings
