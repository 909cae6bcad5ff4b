/*
 * Checks the rules that turn the stored look choices into values the window and the theme dialog
 * can use. Theme names and flat menu numbers first go through plain functions that replace
 * unusable values. The last test then sends a choice through a settings database in a temporary
 * folder and reads it back.
 */
#include "settings/services/view_settings.h"

#include <gtest/gtest.h>

#include "../common_store/test_support.h"
#include "common/settings_schema.h"
#include "settings/services/dialog_settings.h"

namespace kestrine::settings {
namespace {

TEST(ViewSettings, StartUpLook) {
    const auto& themes = RegisteredThemes();
    EXPECT_EQ(themes, (std::vector<std::string>{"Default", "Dream", "Office2003", "OfficeXP"}));
    EXPECT_EQ(ThemeToApply("", themes), "Office2003");          // first start
    EXPECT_EQ(ThemeToApply("Whistler", themes), "Office2003");  // no longer registered
    EXPECT_EQ(ThemeToApply("officexp", themes), "OfficeXP");    // letter case ignored
    EXPECT_EQ(FlatMenuModeOf(0), FlatMenuMode::Automatic);
    EXPECT_EQ(FlatMenuModeOf(1), FlatMenuMode::Always);
    EXPECT_EQ(FlatMenuModeOf(2), FlatMenuMode::Never);
    // Numbers on both sides of 0 to 2 fall back to Automatic, so a strange stored value still
    // gives a usable mode.
    EXPECT_EQ(FlatMenuModeOf(7), FlatMenuMode::Automatic);
    EXPECT_EQ(FlatMenuModeOf(-1), FlatMenuMode::Automatic);
}

TEST(ViewSettings, DialogSelection) {
    // Case is ignored in the order but kept in the names: by plain bytes "Dream" would come before
    // "default".
    const auto sorted = SortedThemeNames({"office2003", "Dream", "OfficeXP", "default"});
    EXPECT_EQ(sorted, (std::vector<std::string>{"default", "Dream", "office2003", "OfficeXP"}));
    EXPECT_EQ(ThemeRow(sorted, "Office2003"), 2);
    // An unknown name falls back to row 0, which needs at least one row; an empty list gives -1.
    EXPECT_EQ(ThemeRow(sorted, "Whistler"), 0);
    EXPECT_EQ(ThemeRow({}, "Dream"), -1);
    EXPECT_EQ(FlatMenuItem(2), 2);
    EXPECT_EQ(FlatMenuItem(7), 0);
    EXPECT_EQ(FlatMenuItem(-3), 0);
}

TEST(ViewSettings, StoredUnderView) {
    testing::TempFolder folder;
    SettingAccess store(folder / "registry.sqlite3");
    TViewSettings fresh = ReadViewSettings(store);
    EXPECT_TRUE(fresh.enableXPStyles);
    EXPECT_EQ(fresh.flatMenuStyles, 0);
    EXPECT_EQ(fresh.currentTheme, "");
    StoreViewChoice(store, false, 2, "Dream");
    TViewSettings stored = ReadViewSettings(store);
    EXPECT_FALSE(stored.enableXPStyles);
    EXPECT_EQ(stored.flatMenuStyles, 2);
    EXPECT_EQ(stored.currentTheme, "Dream");
    // Reading the raw value as well pins the key and value name, which a round trip alone would
    // not.
    EXPECT_EQ(store.ReadSettingString(schema::kViewSubkey, "CurrentTheme", "?"), "Dream");
    StoreViewChoice(store, true, 1, "");  // no row selected: the name stays
    EXPECT_EQ(ReadViewSettings(store).currentTheme, "Dream");
    EXPECT_EQ(ReadViewSettings(store).flatMenuStyles, 1);
}

}  // namespace
}  // namespace kestrine::settings
