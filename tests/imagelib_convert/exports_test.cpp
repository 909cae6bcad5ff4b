#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rastrel.h"

namespace {

const char* kPicture = "tests/imagelib_convert/fixtures/picture_4x3.bmp";  // made by ImageMagick

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture's pixels, top row first, as blue, green, red.
const std::uint8_t kFixture[3][4][3] = {
    {{0x40, 0x80, 0xC0}, {0x30, 0x20, 0x10}, {0x30, 0x20, 0x10}, {0x30, 0x20, 0x10}},
    {{0x30, 0x20, 0x10}, {0x80, 0xFF, 0x00}, {0x30, 0x20, 0x10}, {0x30, 0x20, 0x10}},
    {{0x30, 0x20, 0x10}, {0x30, 0x20, 0x10}, {0x30, 0x20, 0x10}, {0xFF, 0xFF, 0xFF}},
};

// The whole BMP file expected for the fixture centred at (left, top) on a
// w x h green canvas.
std::vector<std::uint8_t> ExpectedFile(std::uint32_t w, std::uint32_t h, int left, int top) {
    std::vector<std::uint8_t> f;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t image = w * h * 4;
    f = {'B', 'M'};
    put32(54 + image);
    put32(0);
    put32(54);
    put32(40);
    put32(w);
    put32(h);
    put32(1 | (32 << 16));
    put32(0);
    put32(image);
    for (int i = 0; i < 4; ++i) put32(0);
    for (int y = int(h) - 1; y >= 0; --y)
        for (int x = 0; x < int(w); ++x) {
            const int px = x - left, py = y - top;
            if (px >= 0 && px < 4 && py >= 0 && py < 3)
                f.insert(f.end(), kFixture[py][px], kFixture[py][px] + 3);
            else
                f.insert(f.end(), {0x00, 0xFF, 0x00});
            f.push_back(0xFF);
        }
    return f;
}

TEST(ConvertToWallpaperEx, WritesTheCanvasOfTheGivenGeometry) {
    struct Case {
        const char* workArea;  // nullptr: not set
        std::int32_t useWorkArea;
        int left, top;
    };
    const Case cases[] = {
        {nullptr, 0, 2, 1},     // (8 - 4) div 2, (6 - 3) div 2
        {"0,0,8,4", -1, 2, 0},  // a bar over the two bottom rows
        {"0,0,8,4", 0, 2, 1},   // the option off: the work area is not used
    };
    setenv("RASTREL_SCREEN", "8x6", 1);
    const std::string out = ::testing::TempDir() + "rastrel_wallpaper.bmp";
    for (const Case& c : cases) {
        if (c.workArea)
            setenv("RASTREL_WORKAREA", c.workArea, 1);
        else
            unsetenv("RASTREL_WORKAREA");
        std::remove(out.c_str());
        // Small picture: the small mode (centre) applies; green is 0x0000FF00.
        ASSERT_EQ(ConvertToWallpaperEx(kPicture, out.c_str(), 6, 0, 5, 0x0000FF00, c.useWorkArea),
                  -1)
            << GetLastErrorClass() << ": " << GetLastErrorMessage();
        EXPECT_EQ(FileBytes(out), ExpectedFile(8, 6, c.left, c.top))
            << "work area " << (c.workArea ? c.workArea : "none") << " option " << c.useWorkArea;
    }
    unsetenv("RASTREL_WORKAREA");
    unsetenv("RASTREL_SCREEN");
}

TEST(ConvertToWallpaperEx, FailuresWriteNothing) {
    setenv("RASTREL_SCREEN", "8x6", 1);
    const std::string out = ::testing::TempDir() + "rastrel_not_written.bmp";
    std::remove(out.c_str());
    // A GIF that ends before its first image: an empty picture, no wallpaper.
    const std::string emptyGif = ::testing::TempDir() + "rastrel_empty.gif";
    std::ofstream(emptyGif, std::ios::binary).write("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3b", 14);
    struct Case {
        const char* what;
        const char* file;
        std::int32_t large;
        const char* errorClass;  // "" for a plain false
    };
    const Case cases[] = {
        {"unregistered extension", "picture.xyz", 6, ""},
        {"missing file", "tests/imagelib_convert/fixtures/none.bmp", 6, "EFOpenError"},
        {"negative mode", kPicture, -1, "EInvalidArgument"},
        {"empty picture", emptyGif.c_str(), 6, "EInvalidGraphic"},
    };
    for (const Case& c : cases) {
        // The picture is large on a 4 x 3 screen, so the large mode applies.
        setenv("RASTREL_SCREEN", "4x3", 1);
        EXPECT_EQ(ConvertToWallpaperEx(c.file, out.c_str(), c.large, 0, 5, 0, 0), 0) << c.what;
        EXPECT_STREQ(GetLastErrorClass(), c.errorClass) << c.what << ": " << GetLastErrorMessage();
        EXPECT_TRUE(FileBytes(out).empty()) << c.what;
    }
    unsetenv("RASTREL_SCREEN");
}

// The geometry comes from the arguments alone: the display and the
// environment's override are not asked, and the same geometry through the
// override gives the same bytes through ConvertToWallpaperEx.
TEST(ConvertToWallpaperForScreen, WritesTheCanvasOfTheArguments) {
    setenv("RASTREL_SCREEN", "640x480", 1);
    setenv("RASTREL_WORKAREA", "0,0,640,400", 1);
    const std::string out = ::testing::TempDir() + "rastrel_screen.bmp";
    struct Case {
        std::int32_t useWorkArea;
        std::int32_t area[4];
        int left, top;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}, 2, 1},   // the area unused, even an empty one
        {-1, {0, 0, 8, 4}, 2, 0},  // a bar over the two bottom rows
        {-1, {2, 2, 8, 6}, 3, 2},  // a bar on the left and one at the top
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        ASSERT_EQ(
            ConvertToWallpaperForScreen(kPicture, out.c_str(), 6, 0, 5, 0x0000FF00, c.useWorkArea,
                                        8, 6, c.area[0], c.area[1], c.area[2], c.area[3]),
            -1)
            << GetLastErrorClass() << ": " << GetLastErrorMessage();
        EXPECT_EQ(FileBytes(out), ExpectedFile(8, 6, c.left, c.top)) << "option " << c.useWorkArea;
    }
    unsetenv("RASTREL_WORKAREA");
    unsetenv("RASTREL_SCREEN");

    struct Bad {
        const char* what;
        const char* file;
        std::int32_t width, height, useWorkArea, area[4];
        const char* errorClass;
    };
    const Bad bad[] = {
        {"unregistered extension", "picture.xyz", 8, 6, 0, {0, 0, 8, 6}, ""},
        {"empty screen", kPicture, 0, 6, 0, {0, 0, 8, 6}, "EInvalidArgument"},
        {"negative height", kPicture, 8, -6, 0, {0, 0, 8, 6}, "EInvalidArgument"},
        {"empty work area in use", kPicture, 8, 6, -1, {4, 0, 4, 6}, "EInvalidArgument"},
        {"work area upside down", kPicture, 8, 6, -1, {0, 6, 8, 0}, "EInvalidArgument"},
    };
    for (const Bad& b : bad) {
        std::remove(out.c_str());
        EXPECT_EQ(
            ConvertToWallpaperForScreen(b.file, out.c_str(), 6, 0, 5, 0, b.useWorkArea, b.width,
                                        b.height, b.area[0], b.area[1], b.area[2], b.area[3]),
            0)
            << b.what;
        EXPECT_STREQ(GetLastErrorClass(), b.errorClass) << b.what << ": " << GetLastErrorMessage();
        EXPECT_TRUE(FileBytes(out).empty()) << b.what;
    }
    EXPECT_EQ(ConvertToWallpaperForScreen(kPicture, nullptr, 6, 0, 5, 0, 0, 8, 6, 0, 0, 8, 6), 0);
    EXPECT_STREQ(GetLastErrorClass(), "EInvalidArgument");
}

TEST(ConvertToWallpaper, HandsOutTheCanvas) {
    setenv("RASTREL_SCREEN", "8x6", 1);
    BitmapHandle canvas = nullptr;
    ASSERT_EQ(ConvertToWallpaper(kPicture, 6, 0, 5, 0x0000FF00, 0, &canvas), -1);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_EQ(GetBitmapInfo(canvas, &w, &h, &bits), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(bits, 32);
    FreeBitmap(canvas);
    unsetenv("RASTREL_SCREEN");
}

TEST(Thumbnails, OwnershipAndNullHandles) {
    // GetThumbnailEx: a null handle is refused and left alone.
    BitmapHandle none = nullptr;
    EXPECT_EQ(GetThumbnailEx(&none, 20, 10, 6, 0, 1, 0), 0);
    EXPECT_EQ(none, nullptr);
    // GetThumbnail: a null handle is an empty picture, giving a white 24-bit image.
    ASSERT_EQ(GetThumbnail(&none, 5, 4, 1), 1);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_EQ(GetBitmapInfo(none, &w, &h, &bits), 1);
    EXPECT_EQ((std::vector<int32_t>{w, h, bits}), (std::vector<int32_t>{5, 4, 24}));
    // GetThumbnailEx takes the handle over and hands out the canvas.
    ASSERT_EQ(GetThumbnailEx(&none, 20, 10, 6, 0, 1, 0), 1);
    ASSERT_EQ(GetBitmapInfo(none, &w, &h, &bits), 1);
    EXPECT_EQ((std::vector<int32_t>{w, h, bits}), (std::vector<int32_t>{20, 10, 32}));
    // A failing GetThumbnail (unknown filter) still releases the picture.
    EXPECT_EQ(GetThumbnail(&none, 5, 4, 9), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(Thumbnails, LoadThumbnailEx) {
    BitmapHandle t = reinterpret_cast<BitmapHandle>(&t);  // overwritten with null first
    EXPECT_EQ(LoadThumbnailEx("picture.xyz", 20, 10, 6, 0, 1, 0, &t), 0);
    EXPECT_EQ(t, nullptr);
    ASSERT_EQ(LoadThumbnailEx(kPicture, 8, 6, 6, 0, 1, 0x00FF0000, &t), 1);
    std::vector<std::uint8_t> pixels(std::size_t{8} * 6 * 4);
    ASSERT_EQ(CopyBitmapPixels(t, pixels.data(), 32), 1);
    // Small: centred at (2, 1) at its own size on blue.
    EXPECT_EQ(pixels[0], 0xFF);
    EXPECT_EQ(pixels[(1 * 8 + 2) * 4 + 2], 0xC0);
    FreeBitmap(t);
    EXPECT_EQ(LoadThumbnailEx("tests/imagelib_convert/fixtures/none.bmp", 8, 6, 6, 0, 1, 0, &t), 0);
    EXPECT_STREQ(GetLastErrorClass(), "EFOpenError");
    EXPECT_EQ(t, nullptr);
}

}  // namespace
