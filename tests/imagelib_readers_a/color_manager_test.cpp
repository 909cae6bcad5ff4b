/*
 * Checks TColorManager, which turns rows of samples in many colour schemes and bit depths into the
 * byte layouts of a bitmap. A test sets the source and target, and a gamma where it matters, then
 * converts a row, a set of planes or a colour map and compares the bytes with values worked out by
 * hand. These settings stay in the object, so each test or table row starts with a fresh manager.
 */
#include "readers/color_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace rastrel {
namespace {

struct GammaCase {
    double fileGamma;
    int input;
    int expected;
};

TEST(ColorManagerGamma, TableEntries) {
    // For a file gamma of 1.0 the entry is 255 * (128 / 255)^(1 / 2.2) = 186. 0.45455 is about 1 /
    // 2.2, which cancels that exponent and leaves values alone. Zero and negative gammas give the
    // same 186 as 1.0.
    const GammaCase cases[] = {
        {1.0, 128, 186}, {1.0, 0, 0},         {1.0, 255, 255},  {0.45455, 128, 128},
        {0.45455, 1, 1}, {0.45455, 254, 254}, {-3.0, 128, 186}, {0.0, 128, 186},
    };
    for (const auto& c : cases) {
        TColorManager cm;
        cm.SetGamma(c.fileGamma);
        EXPECT_EQ(cm.GammaTable()[c.input], c.expected) << c.fileGamma << " " << c.input;
    }
}

TEST(ColorManagerGamma, FileGammaOfOneOverDisplayIsIdentity) {
    TColorManager cm;
    // 0.45455 is not exactly 1 / 2.2, so rounding has to absorb the small difference at all 256
    // entries.
    cm.SetGamma(0.45455);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(cm.GammaTable()[i], i);
}

TEST(ColorManagerGamma, AppliesToColourButNotAlpha) {
    TColorManager cm;
    cm.SetGamma(1.0);
    cm.SetSource(ColorScheme::RGBA, 8);
    cm.SetTarget(ColorScheme::BGRA);
    // Red and alpha both hold 128, so the one call shows the difference: red becomes 186 and alpha
    // stays 128. The ends 0 and 255 are fixed points of the curve.
    const std::uint8_t src[] = {128, 0, 255, 128};
    std::uint8_t out[4];
    cm.ConvertRow(src, out, 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 186);
    EXPECT_EQ(out[3], 128);
}

struct RowCase {
    const char* name;
    ColorScheme scheme;
    int bits;
    // Samples stored per pixel, which may exceed the channels of the scheme; the surplus is
    // stepped over.
    int samples;
    bool bigEndian;
    ColorScheme target;
    int targetBits;
    // Counted in pixels, not bytes: nine 1-bit pixels take two bytes.
    std::uint32_t width;
    std::vector<std::uint8_t> source;
    // Its size also sets the size of the output buffer, so it must hold the full row.
    std::vector<std::uint8_t> expected;
};

TEST(ColorManagerRows, Conversions) {
    // Deep samples are scaled to 0..255 with the fraction dropped: 0xFF00 / 257 gives 254, where
    // the high byte would be 255, and 0x8000 gives 127. Four-bit 7 becomes 7 * 17 = 119. Grey and
    // indexed pixels that go to 4 or 8 bits from fewer are repacked without scaling: 0b00011011
    // holds 0, 1, 2, 3 and becomes 0x01, 0x23. With an odd count the unused low half of the last
    // byte is zero, as in 0x32, 0x10. Ink schemes are inverted, so CMY 55 gives blue 200.
    const RowCase cases[] = {
        {"rgb8",
         ColorScheme::RGB,
         8,
         3,
         true,
         ColorScheme::BGR,
         8,
         2,
         {1, 2, 3, 4, 5, 6},
         {3, 2, 1, 6, 5, 4}},
        {"rgb16 reduced, not high byte",
         ColorScheme::RGB,
         16,
         3,
         true,
         ColorScheme::BGR,
         8,
         1,
         {0xFF, 0x00, 0xFF, 0xFF, 0x80, 0x80},
         {128, 255, 254}},
        {"rgb16 little-endian",
         ColorScheme::RGB,
         16,
         3,
         false,
         ColorScheme::BGR,
         8,
         1,
         {0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x80},
         {128, 255, 254}},
        {"rgba16",
         ColorScheme::RGBA,
         16,
         4,
         true,
         ColorScheme::BGRA,
         8,
         1,
         {0, 0, 0xFF, 0x00, 0xFF, 0xFF, 0x80, 0x00},
         {255, 254, 0, 127}},
        {"grey alpha drops alpha",
         ColorScheme::GreyAlpha,
         8,
         2,
         true,
         ColorScheme::Grey,
         8,
         3,
         {10, 1, 20, 2, 30, 3},
         {10, 20, 30}},
        {"grey16 to grey8",
         ColorScheme::Grey,
         16,
         1,
         true,
         ColorScheme::Grey,
         8,
         2,
         {0xFF, 0x00, 0x80, 0x80},
         {254, 128}},
        {"grey2 expanded to 4 keeps values",
         ColorScheme::Grey,
         2,
         1,
         true,
         ColorScheme::Grey,
         4,
         4,
         {0b00011011},
         {0x01, 0x23}},
        {"indexed2 to 4",
         ColorScheme::Indexed,
         2,
         1,
         true,
         ColorScheme::Indexed,
         4,
         3,
         {0b11100100},
         {0x32, 0x10}},
        {"indexed1 to 1",
         ColorScheme::Indexed,
         1,
         1,
         true,
         ColorScheme::Indexed,
         1,
         9,
         {0xA5, 0x80},
         {0xA5, 0x80}},
        {"indexed4 to 8",
         ColorScheme::Indexed,
         4,
         1,
         true,
         ColorScheme::Indexed,
         8,
         3,
         {0x1F, 0x70},
         {1, 15, 7}},
        {"rgb4", ColorScheme::RGB, 4, 3, true, ColorScheme::BGR, 8, 1, {0xF7, 0x00}, {0, 119, 255}},
        {"rgb12",
         ColorScheme::RGB,
         12,
         3,
         true,
         ColorScheme::BGR,
         8,
         1,
         {0xFF, 0xF0, 0x00, 0x80, 0x00},
         {127, 0, 255}},
        {"extra samples skipped",
         ColorScheme::RGB,
         8,
         4,
         true,
         ColorScheme::BGR,
         8,
         1,
         {1, 2, 3, 99},
         {3, 2, 1}},
        {"bgra",
         ColorScheme::BGRA,
         8,
         4,
         true,
         ColorScheme::BGRA,
         8,
         1,
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
        {"cmy", ColorScheme::CMY, 8, 3, true, ColorScheme::BGR, 8, 1, {0, 255, 55}, {200, 0, 255}},
        {"cmyk",
         ColorScheme::CMYK,
         8,
         4,
         true,
         ColorScheme::BGR,
         8,
         2,
         {0, 0, 0, 0, 255, 0, 0, 0},
         {255, 255, 255, 255, 255, 0}},
        {"cmyk black",
         ColorScheme::CMYK,
         8,
         4,
         true,
         ColorScheme::BGR,
         8,
         1,
         {0, 0, 0, 255},
         {0, 0, 0}},
        {"ycbcr neutral",
         ColorScheme::YCbCr,
         8,
         3,
         true,
         ColorScheme::BGR,
         8,
         1,
         {100, 128, 128},
         {100, 100, 100}},
        {"lab white and black",
         ColorScheme::CIELab,
         8,
         3,
         true,
         ColorScheme::BGR,
         8,
         2,
         {255, 0, 0, 0, 0, 0},
         {255, 255, 255, 0, 0, 0}},
        {"grey to bgra",
         ColorScheme::Grey,
         8,
         1,
         true,
         ColorScheme::BGRA,
         8,
         1,
         {77},
         {77, 77, 77, 255}},
    };
    for (const auto& c : cases) {
        TColorManager cm;
        cm.SetSource(c.scheme, c.bits, c.samples, c.bigEndian);
        cm.SetTarget(c.target, c.targetBits);
        std::vector<std::uint8_t> out(c.expected.size(), 0);
        cm.ConvertRow(c.source.data(), out.data(), c.width);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ColorManagerRows, YCbCrPrimaries) {
    TColorManager cm;
    cm.SetSource(ColorScheme::YCbCr, 8);
    cm.SetTarget(ColorScheme::BGR);
    // Pure red in full-range BT.601: Y 76, Cb 85, Cr 255.
    const std::uint8_t src[] = {76, 85, 255};
    std::uint8_t out[3];
    cm.ConvertRow(src, out, 1);
    // The input bytes are themselves rounded, hence the tolerance: red comes to 76 + 1.402 * 127 =
    // 254.05, not 255. Blue works out slightly below zero and must be clamped, not wrap to 255.
    EXPECT_NEAR(out[2], 255, 2);
    EXPECT_NEAR(out[1], 0, 2);
    EXPECT_NEAR(out[0], 0, 2);
}

TEST(ColorManagerRows, PlanarEqualsInterleaved) {
    const std::uint8_t r[] = {0x12, 0x34}, g[] = {0x56, 0x78}, b[] = {0x9A, 0xBC};
    // One pointer per channel, each to 16-bit samples. Converting one pixel reads the first two
    // bytes of each plane, the same six bytes as in the interleaved row below.
    const std::uint8_t* planes[] = {r, g, b};
    TColorManager cm;
    cm.SetSource(ColorScheme::RGB, 16, 3, true);
    cm.SetTarget(ColorScheme::BGR);
    std::uint8_t planar[3], interleaved[3];
    cm.ConvertPlanar(planes, planar, 1);
    const std::uint8_t src[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    cm.ConvertRow(src, interleaved, 1);
    // Copied into vectors because comparing the arrays themselves would compare addresses.
    EXPECT_EQ(std::vector<std::uint8_t>(planar, planar + 3),
              std::vector<std::uint8_t>(interleaved, interleaved + 3));
}

TEST(ColorManagerPalettes, FromMaps) {
    TColorManager cm;
    cm.SetSource(ColorScheme::Indexed, 8, 1, true);
    // Planar means all reds, then all greens, then all blues. With two entries the reds are 0xFF00
    // and 0, the greens 0 and 0xFFFF, and the blues 0x8080 and 0x1234, high byte first.
    const std::uint8_t planar16[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xFF, 0xFF, 0x80, 0x80, 0x12, 0x34};
    auto p = cm.ColorPalette(planar16, 2, PaletteLayout::Planar, 16);
    ASSERT_EQ(p.size(), 2u);
    // Entries list blue, green, red and a fourth byte that is 0. The 16-bit reduction is the one
    // used for rows, so red is 254, not 255.
    EXPECT_EQ(p[0], (PaletteEntry{128, 0, 254, 0}));
    EXPECT_EQ(p[1], (PaletteEntry{0x12, 255, 0, 0}));

    const std::uint8_t rgb8[] = {1, 2, 3};
    EXPECT_EQ(cm.ColorPalette(rgb8, 1, PaletteLayout::RGB)[0], (PaletteEntry{3, 2, 1, 0}));
    EXPECT_EQ(cm.ColorPalette(rgb8, 1, PaletteLayout::BGR)[0], (PaletteEntry{1, 2, 3, 0}));
    // Two entries need six bytes and the map has three; the length is checked before reading past
    // the end.
    EXPECT_THROW(cm.ColorPalette(rgb8, 2, PaletteLayout::RGB), std::invalid_argument);

    // Two bits make four entries, and the true flag reverses the ramp so that index 0 is white.
    auto grey = cm.GreyscalePalette(2, true);
    ASSERT_EQ(grey.size(), 4u);
    EXPECT_EQ(grey[0].red, 255);
    EXPECT_EQ(grey[3].red, 0);
}

}  // namespace
}  // namespace rastrel
