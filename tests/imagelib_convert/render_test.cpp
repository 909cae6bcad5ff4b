#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/load.h"
#include "convert/bmp_writer.h"
#include "convert/convert.h"
#include "convert/paint.h"
#include "core/byte_reader.h"
#include "core/errors.h"
#include "resample/resample.h"
#include "test_pictures.h"

namespace rastrel {
namespace {

using namespace rastrel::testing;

ScreenGeometry Screen(std::uint32_t w, std::uint32_t h, Rect work = {}) {
    if (work == Rect{}) work = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    return {w, h, work};
}

WallpaperOptions Mode(std::int32_t large, std::int32_t small, bool workArea = false) {
    return {large, small, 1, kBlueArg, workArea};
}

TEST(RenderWallpaper, TaskBarRowsKeepTheBackground) {
    const ScreenGeometry screen = Screen(1280, 1024, {0, 0, 1280, 984});
    const Bitmap with = RenderWallpaper(Solid(640, 480, kRed), Mode(1, 1, true), screen);
    ASSERT_EQ(with.width(), 1280u);
    ASSERT_EQ(with.height(), 1024u);
    EXPECT_EQ(RowsNotOf(with, 0, 984, kRed), "");
    EXPECT_EQ(RowsNotOf(with, 984, 1024, kBlue), "");
    const Bitmap without = RenderWallpaper(Solid(640, 480, kRed), Mode(1, 1, false), screen);
    EXPECT_EQ(RowsNotOf(without, 0, 1024, kRed), "");
}

TEST(RenderWallpaper, CanvasIsTheScreenNotTheArea) {
    const Bitmap canvas =
        RenderWallpaper(Solid(10, 10, kRed), Mode(0, 0, true), Screen(64, 48, {0, 8, 64, 48}));
    EXPECT_EQ(canvas.width(), 64u);
    EXPECT_EQ(canvas.height(), 48u);
    EXPECT_EQ(canvas.format(), PixelFormat::Bgra32);
    // Centred in the area below the 8 rows of a bar docked at the top.
    EXPECT_EQ(PixelAt(canvas, 27, 23), kRed);
    EXPECT_EQ(PixelAt(canvas, 27, 22), kBlue);
    EXPECT_EQ(PixelAt(canvas, 27, 32), kRed);
    EXPECT_EQ(PixelAt(canvas, 27, 33), kBlue);
}

TEST(RenderWallpaper, OddOverhangCutsTwoLeftAndThreeRight) {
    const Bitmap canvas = RenderWallpaper(Coordinates(69, 10), Mode(0, 0), Screen(64, 10));
    EXPECT_EQ(PixelAt(canvas, 0, 0).blue, 2);
    EXPECT_EQ(PixelAt(canvas, 63, 0).blue, 65);
}

TEST(RenderWallpaper, SmartTileLeavesAStripOfBackground) {
    const Bitmap canvas = RenderWallpaper(Solid(300, 300, kRed), Mode(6, 3), Screen(1024, 768));
    EXPECT_EQ(PixelAt(canvas, 1022, 767), kRed);
    for (std::uint32_t y : {0u, 400u, 767u}) EXPECT_EQ(PixelAt(canvas, 1023, y), kBlue);
}

TEST(RenderWallpaper, TileCopiesRunPastTheAreaIntoTheBar) {
    // Tiles of 30 rows from the area's top: the bar rows 40..47 get tile rows too.
    const Bitmap canvas =
        RenderWallpaper(Coordinates(20, 30), Mode(2, 2, true), Screen(64, 48, {0, 0, 64, 40}));
    EXPECT_EQ(PixelAt(canvas, 45, 47).blue, 5);
    EXPECT_EQ(PixelAt(canvas, 45, 47).green, 17);
}

TEST(RenderWallpaper, ZeroHeightAfterScalingShowsOnlyTheBackground) {
    for (std::int32_t mode : {4, 6}) {
        const Bitmap canvas =
            RenderWallpaper(Solid(5000, 2, kRed), Mode(mode, mode), Screen(1024, 768));
        EXPECT_EQ(RowsNotOf(canvas, 0, 768, kBlue), "") << "mode " << mode;
    }
}

TEST(RenderWallpaper, ResampledCopyIsTheResamplersPicture) {
    // Scale width of a 90 x 40 picture on a 64 x 48 area: 64 x 28 at y = 10,
    // with the work area's offset of 3 rows.
    Bitmap pic = Coordinates(90, 40);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 90; ++x)
            pic.row(y)[3 * x + 2] = static_cast<std::uint8_t>(x * y);
    const Bitmap want = ResizeBitmapTo(pic, 64, 28, FilterIndex::FilterLanczos);
    const Bitmap canvas =
        RenderWallpaper(pic, {4, 4, 5, kBlueArg, true}, Screen(64, 51, {0, 3, 64, 51}));
    std::string bad;
    for (std::uint32_t y = 0; y < 51; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const bool inside = y >= 13 && y < 41;
            const PaletteEntry expected = inside ? PixelAt(want, x, y - 13) : kBlue;
            if (PixelAt(canvas, x, y) != expected && bad.size() < 80)
                bad += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    EXPECT_EQ(bad, "");
}

// Pictures whose rows go onto the canvas (and into the file) as they are
// decoded give the bytes of the same picture decoded whole and then placed:
// JPEG and PNG files of several layouts, every mode, screens larger and
// smaller than the picture, with and without a work area.
TEST(ConvertToWallpaper, PaintingWhileLoadingChangesNothing) {
    const std::string files[] = {
        "tests/imagelib_convert/fixtures/photo_300x200.jpg", "tests/fixtures/jpeg/grey.jpg",
        "tests/fixtures/png/rgb16.png", "tests/fixtures/png/palette4.png",
        "tests/fixtures/png/greyalpha8.png", "tests/fixtures/png/grey2_interlaced.png",
        // Turned by their EXIF orientation: placed as seen.
        "tests/fixtures/exif/orientation_6.jpg", "tests/fixtures/exif/orientation_3.jpg"};
    const ScreenGeometry screens[] = {Screen(640, 480, {0, 0, 640, 440}),
                                      Screen(100, 90, {10, 5, 90, 80})};
    // A name of this process's own: /tmp is shared with other test runs.
    const std::string out =
        ::testing::TempDir() + "/painting_while_loading_" + std::to_string(::getpid()) + ".bmp";
    for (const std::string& file : files) {
        for (const ScreenGeometry& screen : screens) {
            for (std::int32_t mode = 0; mode < 7; ++mode) {
                for (const bool workArea : {false, true}) {
                    SCOPED_TRACE(file + " mode " + std::to_string(mode) + " screen " +
                                 std::to_string(screen.width) + (workArea ? " work area" : ""));
                    const WallpaperOptions options{mode, mode, mode % 2 ? 1 : 5, kBlueArg,
                                                   workArea};
                    const std::optional<Bitmap> streamed =
                        ConvertToWallpaper(file, options, &screen);
                    std::optional<Bitmap> picture = LoadPicture(file);
                    ASSERT_TRUE(streamed && picture);
                    const Bitmap after = RenderWallpaper(std::move(*picture), options, screen);
                    ASSERT_EQ(streamed->byteSize(), after.byteSize());
                    EXPECT_EQ(std::memcmp(streamed->data(), after.data(), after.byteSize()), 0);
                    // The file written row by row is the file of the whole canvas.
                    ASSERT_TRUE(ConvertToWallpaperFile(file, out, options, &screen));
                    const std::vector<std::uint8_t> written = ReadWholeFile(out);
                    WriteBmpFile(after, out);
                    const std::vector<std::uint8_t> whole = ReadWholeFile(out);
                    ASSERT_EQ(written.size(), whole.size());
                    const auto differ =
                        std::mismatch(written.begin(), written.end(), whole.begin());
                    EXPECT_EQ(differ.first - written.begin(), written.end() - written.begin())
                        << "first differing byte";
                }
            }
        }
    }
    std::remove(out.c_str());
}

// Squeezed more than 512 times, a window of the resampler holds no rows at all
// (every weight rounds to 0), and the worker threads make those target rows
// at once: before the file to write them to was there, which crashed. A strip
// 1 x 20000 (netpbm: pgmramp -tb 1 20000 | pnmtopng) stretched to 30 and 9 rows.
TEST(ConvertToWallpaper, RowsReadyBeforeAnySourceRowGoIntoTheFile) {
    const std::string file = "tests/imagelib_convert/fixtures/strip_1x20000.png";
    const std::string out =
        ::testing::TempDir() + "/ready_rows_" + std::to_string(::getpid()) + ".bmp";
    const char* threads = std::getenv("RASTREL_THREADS");
    const std::string saved = threads ? threads : "";
    ::setenv("RASTREL_THREADS", "4", 1);  // workers even on a small machine
    for (const ScreenGeometry& screen : {Screen(320, 30), Screen(64, 9, {0, 0, 64, 8})}) {
        const WallpaperOptions options{1, 1, 5, kBlueArg, true};
        std::optional<Bitmap> picture = LoadPicture(file);
        ASSERT_TRUE(picture);
        WriteBmpFile(RenderWallpaper(std::move(*picture), options, screen), out);
        const std::vector<std::uint8_t> whole = ReadWholeFile(out);
        for (int run = 0; run < 20; ++run) {
            ASSERT_TRUE(ConvertToWallpaperFile(file, out, options, &screen));
            ASSERT_EQ(ReadWholeFile(out), whole) << "screen " << screen.width << " run " << run;
        }
    }
    if (threads) {
        ::setenv("RASTREL_THREADS", saved.c_str(), 1);
    } else {
        ::unsetenv("RASTREL_THREADS");
    }
    std::remove(out.c_str());
}

TEST(RenderWallpaper, PalettePictureIsCopiedAsColours) {
    Bitmap pic(2, 1, PixelFormat::Indexed8);
    pic.palette()[0] = {1, 2, 3, 0};
    pic.palette()[1] = {9, 8, 7, 0};
    pic.row(0)[1] = 1;
    const Bitmap canvas = RenderWallpaper(std::move(pic), Mode(0, 0), Screen(4, 1));
    EXPECT_EQ(PixelAt(canvas, 1, 0), (PaletteEntry{1, 2, 3, 255}));
    EXPECT_EQ(PixelAt(canvas, 2, 0), (PaletteEntry{9, 8, 7, 255}));
}

TEST(RenderWallpaper, EmptyPictureGivesTheBackground) {
    for (std::int32_t mode = 0; mode < 7; ++mode) {
        const Bitmap canvas = RenderWallpaper(Bitmap(), Mode(mode, mode), Screen(16, 8));
        EXPECT_EQ(RowsNotOf(canvas, 0, 8, kBlue), "") << "mode " << mode;
    }
}

TEST(RenderWallpaper, RefusedArguments) {
    struct Case {
        const char* what;
        WallpaperOptions options;
    };
    const Case cases[] = {
        {"negative large mode", {-1, 0, 1, 0, false}},
        {"negative small mode", {0, -3, 1, 0, false}},
        {"unknown filter when resampling", {1, 1, 7, 0, false}},
    };
    for (const Case& c : cases) {
        try {
            // 8 x 8 is small on 16 x 16, and large on 8 x 8.
            const Bitmap a = RenderWallpaper(Solid(8, 8, kRed), c.options, Screen(16, 16));
            const Bitmap b = RenderWallpaper(Solid(8, 8, kRed), c.options, Screen(8, 8));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.className(), "EInvalidArgument") << c.what;
        }
    }
    // A filter is only needed where the picture is resampled.
    EXPECT_NO_THROW(RenderWallpaper(Solid(8, 8, kRed), {0, 0, 200, 0, false}, Screen(16, 16)));
}

// A copy scaled past the largest bitmap side (a long, thin banner scaled to
// the screen's height) says so, with the size, instead of calling the picture
// damaged.
TEST(RenderWallpaper, CopyScaledPastTheSizeLimitSaysItsSize) {
    try {
        RenderWallpaper(Solid(20000, 1, kRed), Mode(5, 5), Screen(64, 48));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.className(), "EInvalidGraphic");
        EXPECT_NE(std::string(e.what()).find("picture too large: 960000 \u00d7 48"),
                  std::string::npos)
            << e.what();
    }
}

TEST(ResolveColor, PlainAndSystemColours) {
    struct Case {
        std::uint32_t value;
        PaletteEntry want;
    };
    const Case cases[] = {
        {0x00000000, {0, 0, 0, 255}},       {0x00123456, {0x12, 0x34, 0x56, 255}},
        {0xFF000005, {255, 255, 255, 255}}, {0xFF00000D, {255, 153, 51, 255}},
        {0xFF0000FF, {0, 0, 0, 255}},       {0x1FFFFFFF, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveColor(static_cast<std::int32_t>(c.value)), c.want) << std::hex << c.value;
}

TEST(WriteBmpFile, PlainThirtyTwoBitRowsBottomUp) {
    Bitmap canvas = NewCanvas(2, 2);
    canvas.row(0)[0] = 0x11;  // top-left blue
    canvas.row(1)[4] = 0x22;  // bottom-right blue
    const std::string path = ::testing::TempDir() + "rastrel_writer.bmp";
    WriteBmpFile(canvas, path);
    const std::vector<std::uint8_t> file = ReadWholeFile(path);
    const std::
        vector<std::uint8_t>
            want =
                {
                    'B',  'M',  70,   0,    0,    0,    0,    0,    0, 0,
                    54,   0,    0,    0,  // file header
                    40,   0,    0,    0,    2,    0,    0,    0,    2, 0,
                    0,    0,    1,    0,    32,   0,    0,    0,    0, 0,  // info header
                    16,   0,    0,    0,    0,    0,    0,    0,    0, 0,
                    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
                    0xFF, 0xFF, 0xFF, 0xFF, 0x22, 0xFF, 0xFF, 0xFF,  // bottom row
                    0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // top row
                };
    EXPECT_EQ(file, want);
}

TEST(WriteBmpFile, UnwritablePlaceIsACreateErrorAndLeavesNothing) {
    const std::string dir = ::testing::TempDir() + "rastrel_missing_dir/";
    try {
        WriteBmpFile(NewCanvas(2, 2), dir + "out.bmp");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.className(), "EFCreateError");
        EXPECT_NE(std::string(e.what()).find("out.bmp"), std::string::npos) << e.what();
    }
}

// A target that is there but is no regular file (a named pipe, a device) is
// refused and left as it is; renaming over it would put a file in its place.
TEST(WriteBmpFile, TargetThatIsNoRegularFileIsLeftAlone) {
    const std::string pipe = ::testing::TempDir() + "rastrel_writer_pipe.bmp";
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Bitmap canvas = NewCanvas(2, 2);
    for (const bool rows : {false, true}) {
        try {
            if (rows) {
                BmpFileWriter writer(canvas, pipe);
                writer.WriteRows(0, 2);
                writer.Commit();
            } else {
                WriteBmpFile(canvas, pipe);
            }
            ADD_FAILURE() << "no error, rows " << rows;
        } catch (const Error& e) {
            EXPECT_EQ(e.className(), "EFCreateError");
            EXPECT_NE(std::string(e.what()).find(pipe), std::string::npos) << e.what();
        }
        struct stat st {};
        ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "rows " << rows;
    }
    ::unlink(pipe.c_str());
}

}  // namespace
}  // namespace rastrel
