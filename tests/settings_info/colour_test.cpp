/*
 * Checks colour descriptions, the system colour table, the conversion to HSL and back, and the
 * picker hint templates. Colours are 32-bit numbers with red in the lowest byte; a system colour
 * has 0xFF in the top byte and its index in the low one. Descriptions and hints give lightness and
 * saturation up to 240, while the HSL functions take degrees and fractions.
 */
#include "settings/services/colour.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrine::settings {
namespace {

TEST(Colour, Descriptions) {
    // For 0x408080 red and green are 128 and blue is 64. Black is 255 - 128 = 127, and each ink is
    // the largest channel minus its own, so yellow is 64. Saturation is 64 * 240 / 192 = 80.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0x0000FF, "RGB: 255, 0, 0\r\nHLS: 0, 120, 240\r\nCMYK: 0, 255, 255, 0\r\nHEX: FF0000"},
        {0, "RGB: 0, 0, 0\r\nHLS: 0, 0, 0\r\nCMYK: 0, 0, 0, 255\r\nHEX: 000000"},
        {0xFFFFFF, "RGB: 255, 255, 255\r\nHLS: 0, 240, 0\r\nCMYK: 0, 0, 0, 0\r\nHEX: FFFFFF"},
        {0x00FF00, "RGB: 0, 255, 0\r\nHLS: 80, 120, 240\r\nCMYK: 255, 0, 255, 0\r\nHEX: 00FF00"},
        {0xFF0000, "RGB: 0, 0, 255\r\nHLS: 159, 120, 240\r\nCMYK: 255, 255, 0, 0\r\nHEX: 0000FF"},
        {0x408080, "RGB: 128, 128, 64\r\nHLS: 40, 90, 80\r\nCMYK: 0, 0, 64, 127\r\nHEX: 808040"},
        {0x7F00FF, "RGB: 255, 0, 127\r\nHLS: 219, 120, 240\r\nCMYK: 0, 255, 128, 0\r\nHEX: FF007F"},
        // A system colour is described by its low bytes: the index in red.
        {0xFF000005, "RGB: 5, 0, 0\r\nHLS: 0, 2, 240\r\nCMYK: 0, 5, 5, 250\r\nHEX: 050000"},
    };
    for (const auto& [colour, want] : cases) EXPECT_EQ(ColourDescription(colour), want) << colour;
    EXPECT_EQ(ColourDescription(kColourNone), "");
}

TEST(Colour, SystemColourRows) {
    const auto& rows = SystemColourRows();
    EXPECT_EQ(rows[0].name, "3D Dark Shadow");
    EXPECT_EQ(rows[0].index, 21);
    EXPECT_EQ(rows[27].name, "Window");
    EXPECT_EQ(SystemColour(rows[27].index), 0xFF000005u);
    std::set<int> indexes;
    for (const auto& row : rows) indexes.insert(row.index);
    EXPECT_EQ(indexes.size(), 30u);
    EXPECT_TRUE(IsSystemColour(0xFF00001E));
    EXPECT_FALSE(IsSystemColour(0x00FFFFFF));
    EXPECT_FALSE(IsSystemColour(kColourNone));
    EXPECT_EQ(SystemColourIndex(0xFF00001E), 30);
    EXPECT_EQ(ColourOf({1, 2, 3}), 0x030201u);
    EXPECT_EQ(RgbOf(0x030201), (Rgb{1, 2, 3}));
}

// Every colour on a grid through the pickers' space and back.
TEST(Colour, HslRoundTrips) {
    // The steps give 52 * 86 * 37 = 165,464 colours. ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 7) {
                const Rgb rgb{r, g, b};
                ASSERT_EQ(RgbOfHsl(HslOf(rgb)), rgb) << r << "," << g << "," << b;
            }
        }
    }
    EXPECT_EQ(RgbOfHsl({0, 1, 0.5}), (Rgb{255, 0, 0}));
    EXPECT_EQ(RgbOfHsl({120, 1, 0.5}), (Rgb{0, 255, 0}));
    // A hue of 360 wraps round to red.
    EXPECT_EQ(RgbOfHsl({360, 1, 0.5}), (Rgb{255, 0, 0}));
    EXPECT_EQ(RgbOfHsl({240, 0, 1}), (Rgb{255, 255, 255}));
}

TEST(Colour, PickerHints) {
    // %hex begins with %h, so the longer field must be recognised first; otherwise this would end
    // in "0ex".
    EXPECT_EQ(PickerHint("H: %h S: %s\nHex: %hex", {255, 0, 0}), "H: 0 S: 240\nHex: FF0000");
    EXPECT_EQ(PickerHint("Luminance: %l", {255, 255, 255}), "Luminance: 240");
    EXPECT_EQ(PickerHint("RGB(%r, %g, %b) #%hex", {1, 2, 3}), "RGB(1, 2, 3) #010203");
    EXPECT_EQ(PickerHint("no fields", {1, 2, 3}), "no fields");
}

}  // namespace
}  // namespace kestrine::settings
