#include "settings/services/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrine::settings {
namespace {

constexpr std::array<SystemColourRow, kSystemColourRowCount> kRows = {{
    {"3D Dark Shadow", 21},
    {"3D Light", 22},
    {"Active Border", 10},
    {"Active Caption", 2},
    {"Application Work Space", 12},
    {"Background", 1},
    {"Button Face", 15},
    {"Button Highlight", 20},
    {"Button Shadow", 16},
    {"Button Text", 18},
    {"Caption Text", 9},
    {"Gradient Active Caption", 27},
    {"Gradient Inactive Caption", 28},
    {"Gray Text", 17},
    {"Highlight", 13},
    {"Highlight Text", 14},
    {"Hot Light", 26},
    {"Inactive Border", 11},
    {"Inactive Caption", 3},
    {"Inactive Caption Text", 19},
    {"Info Background", 24},
    {"Info Text", 23},
    {"Menu", 4},
    {"Menu Bar", 30},
    {"Menu Highlight", 29},
    {"Menu Text", 7},
    {"Scroll Bar", 0},
    {"Window", 5},
    {"Window Frame", 6},
    {"Window Text", 8},
}};

int RoundEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

std::string Hex(Rgb rgb) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02X%02X%02X", rgb.r & 0xFF, rgb.g & 0xFF, rgb.b & 0xFF);
    return text;
}

std::string Join(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) {
        if (!text.empty()) text += ", ";
        text += std::to_string(value);
    }
    return text;
}

std::string ReplaceEvery(std::string text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace

Rgb RgbOf(std::uint32_t colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

std::uint32_t ColourOf(Rgb rgb) {
    return static_cast<std::uint32_t>(std::clamp(rgb.r, 0, 255)) |
           static_cast<std::uint32_t>(std::clamp(rgb.g, 0, 255)) << 8 |
           static_cast<std::uint32_t>(std::clamp(rgb.b, 0, 255)) << 16;
}

bool IsSystemColour(std::uint32_t colour) {
    return (colour & 0xFF000000) == kSystemColourBase;
}

std::uint32_t SystemColour(int index) {
    return kSystemColourBase + static_cast<std::uint32_t>(index & 0xFF);
}

int SystemColourIndex(std::uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}

const std::array<SystemColourRow, kSystemColourRowCount>& SystemColourRows() {
    return kRows;
}

Hls HlsOf(Rgb rgb) {
    const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    if (max != min) {
        const double d = max - min;
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        if (max == r) {
            h = (g - b) / d;
        } else if (max == g) {
            h = 2 + (b - r) / d;
        } else {
            h = 4 + (r - g) / d;
        }
        h /= 6;
        if (h < 0) h += 1;
    }
    return {RoundEven(h * 239), RoundEven(l * 240), RoundEven(s * 240)};
}

std::string ColourDescription(std::uint32_t colour) {
    if (colour == kColourNone) return "";
    const Rgb rgb = RgbOf(colour);
    const Hls hls = HlsOf(rgb);
    const int k = std::min({255 - rgb.r, 255 - rgb.g, 255 - rgb.b});
    return "RGB: " + Join({rgb.r, rgb.g, rgb.b}) + "\r\n" + "HLS: " + Join({hls.h, hls.l, hls.s}) +
           "\r\n" + "CMYK: " + Join({255 - rgb.r - k, 255 - rgb.g - k, 255 - rgb.b - k, k}) +
           "\r\n" + "HEX: " + Hex(rgb);
}

Hsl HslOf(Rgb rgb) {
    const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    Hsl hsl;
    hsl.l = (max + min) / 2;
    if (max == min) return hsl;
    const double d = max - min;
    hsl.s = hsl.l < 0.5 ? d / (max + min) : d / (2 - max - min);
    double h = max == r ? (g - b) / d : max == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    h *= 60;
    if (h < 0) h += 360;
    hsl.h = h;
    return hsl;
}

Rgb RgbOfHsl(const Hsl& hsl) {
    const double s = std::clamp(hsl.s, 0.0, 1.0);
    const double l = std::clamp(hsl.l, 0.0, 1.0);
    double h = std::fmod(hsl.h, 360.0);
    if (h < 0) h += 360;
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
    const double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h / 60)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    auto byte = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); };
    return {byte(r + m), byte(g + m), byte(b + m)};
}

std::string PickerHint(std::string_view pattern, Rgb rgb) {
    const Hls hls = HlsOf(rgb);
    std::string text(pattern);
    text = ReplaceEvery(text, "%hex", Hex(rgb));
    text = ReplaceEvery(text, "%h", std::to_string(hls.h));
    text = ReplaceEvery(text, "%s", std::to_string(hls.s));
    text = ReplaceEvery(text, "%l", std::to_string(hls.l));
    text = ReplaceEvery(text, "%r", std::to_string(rgb.r));
    text = ReplaceEvery(text, "%g", std::to_string(rgb.g));
    text = ReplaceEvery(text, "%b", std::to_string(rgb.b));
    return text;
}

}  // namespace kestrine::settings
