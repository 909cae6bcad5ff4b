/*
 * Checks where thumbnails put the picture and what they paint around it, using solid or
 * coordinate-coloured pictures whose result can be worked out by hand. Most tests hand
 * PlaceThumbnail or StretchThumbnail a picture built in memory. The last one loads files and
 * requires LoadThumbnail to give the same bytes as LoadPicture followed by PlaceThumbnail.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "api/load.h"
#include "core/errors.h"
#include "test_pictures.h"
#include "thumb/thumbnail.h"

namespace rastrel {
namespace {

using namespace rastrel::testing;

// The engine's arguments: best scale for large pictures, centre for small ones,
// the triangle filter.
Bitmap EngineThumbnail(Bitmap picture, std::int32_t w, std::int32_t h) {
    return PlaceThumbnail(std::move(picture), w, h, 6, 0, 1, kBlueArg);
}

TEST(PlaceThumbnail, SmallPictureIsCentredAtItsOwnSize) {
    const Bitmap t = EngineThumbnail(Coordinates(100, 50), 200, 150);
    ASSERT_EQ(t.width(), 200u);
    ASSERT_EQ(t.height(), 150u);
    // The margins are (200 - 100) / 2 = 50 and (150 - 50) / 2 = 50, so the picture covers x 50 to
    // 149 and y 50 to 99. Its corners must keep their source coordinates as colours, which rules
    // out any scaling.
    EXPECT_EQ(PixelAt(t, 50, 50), (PaletteEntry{0, 0, 7, 255}));
    EXPECT_EQ(PixelAt(t, 149, 99), (PaletteEntry{99, 49, 7, 255}));
    // These three pixels lie one step outside the picture, so a shift or an extra row or column
    // would show.
    EXPECT_EQ(PixelAt(t, 49, 50), kBlue);
    EXPECT_EQ(PixelAt(t, 150, 99), kBlue);
    EXPECT_EQ(PixelAt(t, 50, 100), kBlue);
}

TEST(PlaceThumbnail, BestScaleRows) {
    struct Case {
        std::uint32_t w, h;
        std::uint32_t pictureTop, pictureBottom;  // rows of the picture: [top, bottom)
    };
    // The scale is the smaller of 200/w and 150/h. For 300x100 that is 2/3, so 66.7 rows round to
    // 67 and 83 are left over: 41 above and 42 below.
    const Case cases[] = {
        {400, 300, 0, 150},   // S = 0.5: no background visible
        {300, 100, 41, 108},  // 200 x 67 at y = 83 div 2
    };
    for (const Case& c : cases) {
        const Bitmap t = EngineThumbnail(Solid(c.w, c.h, kRed), 200, 150);
        // The three bands together cover all 150 rows. An empty band, as above and below the
        // 400x300 picture, passes because RowsNotOf has no rows to look at.
        EXPECT_EQ(RowsNotOf(t, 0, c.pictureTop, kBlue), "") << c.w << "x" << c.h;
        EXPECT_EQ(RowsNotOf(t, c.pictureTop, c.pictureBottom, kRed), "") << c.w << "x" << c.h;
        EXPECT_EQ(RowsNotOf(t, c.pictureBottom, 150, kBlue), "") << c.w << "x" << c.h;
    }
}

TEST(PlaceThumbnail, PictureOfTheThumbnailsSizeIsLarge) {
    // Large: stretch, whose result is the 24-bit resampled picture itself.
    const Bitmap t = PlaceThumbnail(Solid(200, 150, kRed), 200, 150, 1, 0, 1, kBlueArg);
    EXPECT_EQ(t.format(), PixelFormat::Bgr24);
    EXPECT_EQ(RowsNotOf(t, 0, 150, kRed), "");
}

TEST(PlaceThumbnail, TileNeverFillsAndNegativeModePaintsNothing) {
    // Neither 200 / 30 nor 150 / 20 is whole, so the tiles at the edges must be painted in part
    // for no blue to remain.
    const Bitmap tiled = PlaceThumbnail(Solid(30, 20, kRed), 200, 150, 2, 2, 1, kBlueArg);
    EXPECT_EQ(tiled.format(), PixelFormat::Bgra32);
    EXPECT_EQ(RowsNotOf(tiled, 0, 150, kRed), "");
    const Bitmap none = PlaceThumbnail(Solid(30, 20, kRed), 200, 150, 2, -2, 1, kBlueArg);
    // White rather than blue: with a negative mode not even the background colour is applied.
    EXPECT_EQ(RowsNotOf(none, 0, 150, kWhite), "");
}

TEST(StretchThumbnail, ExactSizeAndEmptyPictureIsWhite) {
    // 4:3 squeezed into 4:1, so the proportions are not kept and no margin may appear.
    const Bitmap t = StretchThumbnail(Solid(640, 480, kRed), 64, 16, 5);
    EXPECT_EQ(t.width(), 64u);
    EXPECT_EQ(t.height(), 16u);
    EXPECT_EQ(RowsNotOf(t, 0, 16, kRed), "");
    const Bitmap white = StretchThumbnail(Bitmap(), 5, 4, 5);
    EXPECT_EQ(white.format(), PixelFormat::Bgr24);
    EXPECT_EQ(RowsNotOf(white, 0, 4, kWhite), "");
    EXPECT_THROW(StretchThumbnail(Solid(4, 4, kRed), -1, 4, 5), Error);
    EXPECT_THROW(StretchThumbnail(Solid(4, 4, kRed), 4, 4, 9), Error);
}

}  // namespace
}  // namespace rastrel

namespace rastrel {
namespace {

// Thumbnails whose picture goes onto them row by row while it is decoded are
// the thumbnails of the whole picture, in every mode.
TEST(LoadThumbnail, PaintingWhileLoadingChangesNothing) {
    for (const char* file :
         {"tests/imagelib_convert/fixtures/photo_300x200.jpg", "tests/fixtures/png/palette8.png"}) {
        for (std::int32_t mode = 0; mode < 7; ++mode) {
            for (const auto& [w, h] : {std::pair{200, 150}, {40, 30}, {500, 20}}) {
                SCOPED_TRACE(std::string(file) + " mode " + std::to_string(mode) + " size " +
                             std::to_string(w) + "x" + std::to_string(h));
                const std::optional<Bitmap> streamed =
                    LoadThumbnail(file, w, h, mode, 0, 1, 0x00FF00);
                // Loaded afresh for each size because PlaceThumbnail takes the picture by move.
                std::optional<Bitmap> picture = LoadPicture(file);
                ASSERT_TRUE(streamed && picture);
                const Bitmap whole =
                    PlaceThumbnail(std::move(*picture), w, h, mode, 0, 1, 0x00FF00);
                // Format and size are asserted first, since memcmp reads whole.byteSize() bytes
                // from both bitmaps.
                ASSERT_EQ(streamed->format(), whole.format());
                ASSERT_EQ(streamed->byteSize(), whole.byteSize());
                EXPECT_EQ(std::memcmp(streamed->data(), whole.data(), whole.byteSize()), 0);
            }
        }
    }
}

}  // namespace
}  // namespace rastrel
