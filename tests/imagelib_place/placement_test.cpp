/*
 * Checks how a picture is laid out on a screen area. Tables of cases hold a mode, a picture size
 * and an area, and PlanPlacement must return exactly the hand-computed Placement beside them.
 * Separate tests cover the fill and replaceCanvas flags, an empty picture, the choice between two
 * modes by picture size, and the rounding helpers whose results show up in the expected
 * rectangles. The stream operator turns a failed comparison into readable numbers.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "place/placement.h"

namespace rastrel {

// Stays outside the unnamed namespace: gtest finds it by argument-dependent lookup, which searches
// the namespace of Placement and ignores the unnamed one inside it.
std::ostream& operator<<(std::ostream& os, const Placement& p) {
    return os << "{fill " << p.fill << " resample " << p.resample << " replace " << p.replaceCanvas
              << " copy " << p.copyW << "x" << p.copyH << " at " << p.x << "," << p.y << " grid "
              << p.cols << "x" << p.rows << "}";
}

namespace {

using enum ViewType;

// Placement{fill, resample, replaceCanvas, copyW, copyH, x, y, cols, rows}
Placement P(bool fill, bool resample, std::int64_t w, std::int64_t h, std::int64_t x,
            std::int64_t y, std::int64_t cols = 1, std::int64_t rows = 1) {
    // Positional initialisation, so the order must follow the fields of Placement. replaceCanvas
    // is fixed at false, and every row built with P therefore also checks that the flag stays off.
    return {fill, resample, false, w, h, x, y, cols, rows};
}

// A work area of 100 x 80 at (10, 5); pictures smaller than, equal to and larger
// than it in each direction, every mode. Rectangles computed by hand.
TEST(PlanPlacement, MatrixOfSizesAndModes) {
    // The four numbers are edges, not a size: 110 - 10 gives the width of 100 and 85 - 5 the
    // height of 80.
    const Rect area{10, 5, 110, 85};
    struct Case {
        ViewType mode;
        std::int64_t w, h;
        Placement want;
    };
    // Offsets are the area's corner plus half the free space, with the half cut toward zero.
    // Centring 30 x 110 gives x = 10 + 70 / 2 = 45 and y = 5 - 30 / 2 = -10. Scaling 30 x 80 to
    // the width gives a height of 266.67, taken as 267, and y = 5 + (80 - 267) / 2 = 5 - 93 = -88.
    // Tiling rounds the ratio to nearest and adds one: 100 / 30 gives 3 + 1 columns and 80 / 30
    // gives 3 + 1 rows. Best scale matches whichever of the two scaling modes fits inside the
    // area.
    const Case cases[] = {
        {ViewCenter, 30, 30, P(true, false, 30, 30, 45, 30)},
        {ViewCenter, 30, 80, P(true, false, 30, 80, 45, 5)},
        {ViewCenter, 30, 110, P(true, false, 30, 110, 45, -10)},
        {ViewCenter, 100, 30, P(true, false, 100, 30, 10, 30)},
        {ViewCenter, 100, 80, P(true, false, 100, 80, 10, 5)},
        {ViewCenter, 100, 110, P(true, false, 100, 110, 10, -10)},
        {ViewCenter, 130, 30, P(true, false, 130, 30, -5, 30)},
        {ViewCenter, 130, 80, P(true, false, 130, 80, -5, 5)},
        {ViewCenter, 130, 110, P(true, false, 130, 110, -5, -10)},

        {ViewStretch, 30, 30, P(true, true, 100, 80, 10, 5)},
        {ViewStretch, 30, 110, P(true, true, 100, 80, 10, 5)},
        {ViewStretch, 100, 80, P(true, true, 100, 80, 10, 5)},
        {ViewStretch, 130, 30, P(true, true, 100, 80, 10, 5)},
        {ViewStretch, 130, 110, P(true, true, 100, 80, 10, 5)},

        {ViewTile, 30, 30, P(true, false, 30, 30, 10, 5, 4, 4)},
        {ViewTile, 30, 80, P(true, false, 30, 80, 10, 5, 4, 2)},
        {ViewTile, 30, 110, P(true, false, 30, 110, 10, 5, 4, 2)},
        {ViewTile, 100, 30, P(true, false, 100, 30, 10, 5, 2, 4)},
        {ViewTile, 100, 80, P(true, false, 100, 80, 10, 5, 2, 2)},
        {ViewTile, 100, 110, P(true, false, 100, 110, 10, 5, 2, 2)},
        {ViewTile, 130, 30, P(true, false, 130, 30, 10, 5, 2, 4)},
        {ViewTile, 130, 80, P(true, false, 130, 80, 10, 5, 2, 2)},
        {ViewTile, 130, 110, P(true, false, 130, 110, 10, 5, 2, 2)},

        // Kx = 3, TileW = 33; Ky = 2, TileH = 40. A picture as large as the area
        // in a direction fits once there (no division by zero).
        {ViewSmartTile, 30, 30, P(true, true, 33, 40, 10, 5, 3, 2)},
        {ViewSmartTile, 30, 80, P(true, true, 33, 80, 10, 5, 3, 1)},
        {ViewSmartTile, 30, 110, P(true, true, 33, 80, 10, 5, 3, 1)},
        {ViewSmartTile, 100, 30, P(true, true, 100, 40, 10, 5, 1, 2)},
        {ViewSmartTile, 100, 80, P(true, true, 100, 80, 10, 5, 1, 1)},
        {ViewSmartTile, 130, 110, P(true, true, 100, 80, 10, 5, 1, 1)},

        {ViewScaleWidth, 30, 30, P(true, true, 100, 100, 10, -5)},
        {ViewScaleWidth, 30, 80, P(true, true, 100, 267, 10, -88)},
        {ViewScaleWidth, 30, 110, P(true, true, 100, 367, 10, -138)},
        {ViewScaleWidth, 100, 30, P(true, true, 100, 30, 10, 30)},
        {ViewScaleWidth, 100, 80, P(true, true, 100, 80, 10, 5)},
        {ViewScaleWidth, 100, 110, P(true, true, 100, 110, 10, -10)},
        {ViewScaleWidth, 130, 30, P(true, true, 100, 23, 10, 33)},
        {ViewScaleWidth, 130, 80, P(true, true, 100, 62, 10, 14)},
        {ViewScaleWidth, 130, 110, P(true, true, 100, 85, 10, 3)},

        {ViewScaleHeight, 30, 30, P(true, true, 80, 80, 20, 5)},
        {ViewScaleHeight, 30, 80, P(true, true, 30, 80, 45, 5)},
        {ViewScaleHeight, 30, 110, P(true, true, 22, 80, 49, 5)},
        {ViewScaleHeight, 100, 30, P(true, true, 267, 80, -73, 5)},
        {ViewScaleHeight, 100, 80, P(true, true, 100, 80, 10, 5)},
        {ViewScaleHeight, 100, 110, P(true, true, 73, 80, 23, 5)},
        {ViewScaleHeight, 130, 30, P(true, true, 347, 80, -113, 5)},
        {ViewScaleHeight, 130, 80, P(true, true, 130, 80, -5, 5)},
        {ViewScaleHeight, 130, 110, P(true, true, 95, 80, 12, 5)},

        {ViewBestScale, 30, 30, P(true, true, 80, 80, 20, 5)},
        {ViewBestScale, 30, 80, P(true, true, 30, 80, 45, 5)},
        {ViewBestScale, 30, 110, P(true, true, 22, 80, 49, 5)},
        {ViewBestScale, 100, 30, P(true, true, 100, 30, 10, 30)},
        {ViewBestScale, 100, 80, P(true, true, 100, 80, 10, 5)},
        {ViewBestScale, 100, 110, P(true, true, 73, 80, 23, 5)},
        {ViewBestScale, 130, 30, P(true, true, 100, 23, 10, 33)},
        {ViewBestScale, 130, 80, P(true, true, 100, 62, 10, 14)},
        {ViewBestScale, 130, 110, P(true, true, 95, 80, 12, 5)},
    };
    // The work area is in use for the whole table, which is why fill is true in every row, even
    // for stretch and tile.
    for (const Case& c : cases)
        EXPECT_EQ(PlanPlacement(c.mode, c.w, c.h, area, true, PlacementStyle::Wallpaper), c.want)
            << "mode " << int(c.mode) << " picture " << c.w << "x" << c.h;
}

// Checks the two flags alone; the rectangle is left to the other tests.
TEST(PlanPlacement, FillRulesOfWallpaperAndThumbnail) {
    const Rect area{0, 0, 100, 80};
    struct Case {
        ViewType mode;
        bool useWorkArea;
        PlacementStyle style;
        bool fill, replaceCanvas;
    };
    // Stretch and tile fill the background only when a work area is used, while the centre, smart
    // tile and best scale rows fill without one. Stretch as a thumbnail is the one row that
    // replaces the canvas.
    const Case cases[] = {
        {ViewStretch, false, PlacementStyle::Wallpaper, false, false},
        {ViewStretch, true, PlacementStyle::Wallpaper, true, false},
        {ViewStretch, false, PlacementStyle::Thumbnail, false, true},
        {ViewTile, false, PlacementStyle::Wallpaper, false, false},
        {ViewTile, true, PlacementStyle::Wallpaper, true, false},
        {ViewTile, false, PlacementStyle::Thumbnail, false, false},
        {ViewCenter, false, PlacementStyle::Thumbnail, true, false},
        {ViewSmartTile, false, PlacementStyle::Wallpaper, true, false},
        {ViewBestScale, false, PlacementStyle::Thumbnail, true, false},
    };
    for (const Case& c : cases) {
        // The 40 x 30 picture is smaller than the area both ways, so differences between rows come
        // from mode, work area and style, not from size.
        const Placement p = PlanPlacement(c.mode, 40, 30, area, c.useWorkArea, c.style);
        EXPECT_EQ(p.fill, c.fill) << "mode " << int(c.mode) << " work area " << c.useWorkArea
                                  << " style " << int(c.style);
        EXPECT_EQ(p.replaceCanvas, c.replaceCanvas) << "mode " << int(c.mode);
    }
}

TEST(PlanPlacement, ExamplesOnRealScreens) {
    struct Case {
        const char* what;
        ViewType mode;
        std::int64_t w, h;
        // Each case brings its own area, since some start below the top edge or use another screen
        // size.
        Rect area;
        Placement want;
    };
    const Rect xga{0, 0, 1024, 768};
    const Rect hd{0, 0, 1920, 1080};
    // The 1029 wide picture has -5 columns to spare, and -5 / 2 cut toward zero is -2, leaving 3
    // over on the right. In the work area from 30 to 1024 the height is 994, so a picture scaled
    // to 1200 rows starts at 30 + (994 - 1200) / 2 = -73. A 50000 x 10 picture scaled to 1024
    // columns has 0.2 rows, which rounds to 0; cols and rows must then be 0 too, so nothing is
    // drawn.
    const Case cases[] = {
        {"picture of the screen's size", ViewCenter, 1024, 768, xga,
         P(true, false, 1024, 768, 0, 0)},
        {"odd overhang: 2 columns cut left, 3 right", ViewCenter, 1029, 768, xga,
         P(true, false, 1029, 768, -2, 0)},
        {"tile 500 wide: nearest(3.84) + 1", ViewTile, 500, 400, hd,
         P(false, false, 500, 400, 0, 0, 5, 4)},
        {"tile 640 wide: one column off the canvas", ViewTile, 640, 400, hd,
         P(false, false, 640, 400, 0, 0, 4, 4)},
        {"tile 768 wide: 2.5 goes to 2", ViewTile, 768, 400, hd,
         P(false, false, 768, 400, 0, 0, 3, 4)},
        {"smart tile 300 x 300", ViewSmartTile, 300, 300, xga, P(true, true, 341, 384, 0, 0, 3, 2)},
        {"best scale 1600 x 1200 on 1280 x 1024", ViewBestScale, 1600, 1200, Rect{0, 0, 1280, 1024},
         P(true, true, 1280, 960, 0, 32)},
        {"scale width of a picture taller than the work area", ViewScaleWidth, 640, 600,
         Rect{0, 30, 1280, 1024}, P(true, true, 1280, 1200, 0, -73)},
        {"scale width so wide that NewH is 0", ViewScaleWidth, 50000, 10, xga,
         P(true, true, 1024, 0, 0, 384, 0, 0)},
        {"best scale so wide that NewH is 0", ViewBestScale, 50000, 10, xga,
         P(true, true, 1024, 0, 0, 384, 0, 0)},
    };
    // No work area here, hence fill is false in the tile rows and true in the others.
    for (const Case& c : cases)
        EXPECT_EQ(PlanPlacement(c.mode, c.w, c.h, c.area, false, PlacementStyle::Wallpaper), c.want)
            << c.what;
}

TEST(PlanPlacement, EmptyPictureGivesBackgroundOnly) {
    // Runs through the values 0 to 6; the cast makes a mode of each number.
    for (int m = 0; m < 7; ++m) {
        const Placement p = PlanPlacement(static_cast<ViewType>(m), 0, 0, Rect{0, 0, 100, 80},
                                          false, PlacementStyle::Wallpaper);
        // With no picture to cover the area, the background has to be painted whatever the mode.
        EXPECT_TRUE(p.fill) << "mode " << m;
        // The product is tested because a zero in either direction already means that no tile is
        // drawn.
        EXPECT_EQ(p.cols * p.rows, 0) << "mode " << m;
    }
}

TEST(ChooseViewType, SmallOnlyWhenSmallerBothWays) {
    struct Case {
        std::int64_t w, h;
        std::int32_t large, small;
        std::optional<ViewType> want;
    };
    // The small setting counts only below 1024 and below 768 together: 1023 x 768 still takes the
    // large one. Expected modes follow the remainder by 7 with the sign of the dividend: 7 and -7
    // give 0, 8 gives 1 and 13 gives 6, whereas -1 and -15 leave -1, which is no mode and yields
    // nullopt.
    const Case cases[] = {
        {1024, 768, 2, 0, ViewTile},       {1023, 768, 2, 0, ViewTile},
        {1024, 767, 2, 0, ViewTile},       {1023, 767, 2, 0, ViewCenter},
        {1023, 767, 2, 7, ViewCenter},     {1023, 767, 2, 8, ViewStretch},
        {2000, 100, 13, 0, ViewBestScale}, {1023, 767, 2, -1, std::nullopt},
        {1023, 767, 2, -7, ViewCenter},    {2000, 2000, -15, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseViewType(c.w, c.h, 1024, 768, c.large, c.small), c.want)
            << c.w << "x" << c.h << " large " << c.large << " small " << c.small;
}

// The other tables depend on these rules: 2.5 going to 2 gives the 768 wide tile 3 columns instead
// of 4, and -5 / 2 going to -2 places the odd overhang.
TEST(Rounding, HalvesToEvenAndDivisionTowardZero) {
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_EQ(Nearest(-2.5), -2);
    EXPECT_EQ(Div(-5, 2), -2);
    EXPECT_EQ(Trunc(-3.7), -3);
}

}  // namespace
}  // namespace rastrel
