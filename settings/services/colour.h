// Colour values of the settings and what the colour dialog says about them.
// A value is 0x00BBGGRR (red in the low byte), 0xFF000000 plus a system colour
// index, or 0x1FFFFFFF for "none".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine::settings {

inline constexpr std::uint32_t kColourNone = 0x1FFFFFFF;
inline constexpr std::uint32_t kSystemColourBase = 0xFF000000;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The bytes 0, 1 and 2 of a value (for a system colour: its index and zeros).
Rgb RgbOf(std::uint32_t colour);
std::uint32_t ColourOf(Rgb rgb);
bool IsSystemColour(std::uint32_t colour);
std::uint32_t SystemColour(int index);
int SystemColourIndex(std::uint32_t colour);

// The system colours the dialog offers, in its row order, with their names as the
// language file's "SystemColor<row>" fall back to.
struct SystemColourRow {
    std::string_view name;
    int index;
};
inline constexpr int kSystemColourRowCount = 30;
const std::array<SystemColourRow, kSystemColourRowCount>& SystemColourRows();

// Hue, lightness and saturation on the 0..239 / 0..240 scales colour dialogs use.
struct Hls {
    int h = 0, l = 0, s = 0;
    bool operator==(const Hls&) const = default;
};
Hls HlsOf(Rgb rgb);

// Four lines joined by CR LF: "RGB: r, g, b", "HLS: h, l, s", "CMYK: c, m, y, k",
// "HEX: RRGGBB"; empty for "none".
std::string ColourDescription(std::uint32_t colour);

// The pickers' own colour space: hue in degrees [0, 360), saturation and
// lightness in [0, 1].
struct Hsl {
    double h = 0, s = 0, l = 0;
};
Hsl HslOf(Rgb rgb);
Rgb RgbOfHsl(const Hsl& hsl);

// A picker's pointer hint: "%hex" (RRGGBB), "%h", "%s", "%l" (the HLS scales above),
// "%r", "%g", "%b" replaced by the colour's figures.
std::string PickerHint(std::string_view pattern, Rgb rgb);

}  // namespace kestrine::settings
