// Window placement: the centring sentinel and the screen clamps.
#include <gtest/gtest.h>

#include "settings/services/placement.h"
#include "tests/common_store/test_support.h"

namespace kestrine::settings {
namespace {

TEST(Placement, SentinelAndClamps) {
    struct Case {
        std::int32_t stored, size, screen, want;
    };
    const Case cases[] = {
        {-4444, 600, 1920, 660}, {-4444, 601, 1920, 659}, {-4444, 2000, 1920, -40},
        {-10, 600, 1920, 0},     {5000, 600, 1920, 1320}, {1320, 600, 1920, 1320},
        {1321, 600, 1920, 1320}, {0, 600, 1920, 0},       {100, 600, 1920, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOnAxis(c.stored, c.size, c.screen), c.want) << c.stored << " " << c.size;
    }
}

TEST(Placement, StoredValuesAndTheirDefaults) {
    testing::TempFolder folder;
    SettingAccess access(folder / "store.sqlite3");
    // Nothing stored: a fixed window of its own size is centred, a sizeable one 700 x 500.
    EXPECT_EQ(LoadFormPlacement(access, "TMain", false, 600, 495, 1024, 768),
              (TFormPlacement{212, 136, 600, 495, 0}));
    EXPECT_EQ(LoadFormPlacement(access, "TDlgX", true, 0, 0, 1024, 768),
              (TFormPlacement{162, 134, 700, 500, 0}));
    SaveFormPlacement(access, "TDlgX", true, {5000, -3, 300, 200, 2});
    EXPECT_EQ(LoadFormPlacement(access, "TDlgX", true, 0, 0, 1024, 768),
              (TFormPlacement{724, 0, 300, 200, 2}));
    // Without size only the position and the state are written.
    SaveFormPlacement(access, "TMain", false, {10, 20, 1, 1, 0});
    EXPECT_FALSE(
        access.store().QueryValue(SettingAccess::SettingKeyPath("Positions"), "TMain - Width"));
    EXPECT_EQ(LoadFormPlacement(access, "TMain", false, 600, 495, 1024, 768),
              (TFormPlacement{10, 20, 600, 495, 0}));
}

TEST(Placement, SizesNoScreenShowsAreFitted) {
    testing::TempFolder folder;
    SettingAccess access(folder / "store.sqlite3");
    SaveFormPlacement(access, "TDlgX", true, {-4444, -4444, 0x7FFFFFFF, -5, 0});
    EXPECT_EQ(LoadFormPlacement(access, "TDlgX", true, 0, 0, 1024, 768),
              (TFormPlacement{0, 383, 1024, 1, 0}));

    struct Case {
        const char* what;
        TPanelPlacement stored, want;
    };
    TPanelPlacement huge;
    huge.width = huge.height = huge.floatingWidth = huge.floatingHeight = 0x7FFFFFFF;
    huge.floatingLeft = huge.floatingTop = 0x7FFFFFFF;
    huge.left = huge.top = 77;  // the dock's business
    TPanelPlacement screenSized = huge;
    screenSized.width = screenSized.floatingWidth = 1024;
    screenSized.height = screenSized.floatingHeight = 768;
    screenSized.floatingLeft = screenSized.floatingTop = 0;
    TPanelPlacement tiny;
    tiny.width = tiny.floatingWidth = -1;
    tiny.height = tiny.floatingHeight = 3;
    tiny.floatingLeft = tiny.floatingTop = -20;
    TPanelPlacement least = tiny;
    least.width = least.floatingWidth = kPanelMinWidth;
    least.height = least.floatingHeight = kPanelMinHeight;
    least.floatingLeft = least.floatingTop = 0;
    const Case cases[] = {
        {"as designed", TPanelPlacement(), TPanelPlacement()},
        {"larger than the screen", huge, screenSized},
        {"smaller than the panel", tiny, least},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitPanelPlacement(c.stored, 1024, 768), c.want) << c.what;
    }
}

}  // namespace
}  // namespace kestrine::settings
