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

}  // namespace
}  // namespace kestrine::settings
