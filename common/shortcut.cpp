/*
 * Converts key combinations between a packed number, English text and the signed decimal text kept
 * in the settings. ShortCutValue packs a key and its modifiers, and ShortCutText takes them apart
 * again to name them. For global hot keys, HotKeyText and ReadStoredHotKey convert to and from the
 * stored text, while DecodeHotKey turns the parsed number into what a registration needs. The sign
 * carries the Win key, so code that takes the absolute value has to record the sign as well. The
 * functions share constant tables and keep no state.
 */
#include "common/shortcut.h"

#include <array>
#include <charconv>

namespace kestrine {
namespace {

struct NamedKey {
    std::uint32_t code;
    std::string_view name;
};

// Keys whose names do not follow from a range of codes. KeyName tests its ranges first and then
// takes the first match here, so an entry inside one of those ranges, or a second entry for the
// same code, would not be found.
constexpr NamedKey kNamedKeys[] = {
    {8, "BackSpace"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Enter"},
    {19, "Pause"},
    {20, "Caps Lock"},
    {27, "Escape"},
    {32, "Space"},
    {33, "Page Up"},
    {34, "Page Down"},
    {35, "End"},
    {36, "Home"},
    {37, "Left Arrow"},
    {38, "Up Arrow"},
    {39, "Right Arrow"},
    {40, "Down Arrow"},
    {41, "Select"},
    {43, "Execute"},
    {44, "Print Screen"},
    {45, "Insert"},
    {46, "Delete"},
    {47, "Help"},
    {93, "Context Menu"},
    {106, "Num *"},
    {107, "Num +"},
    {108, "Separator"},
    {109, "Num -"},
    {110, "Num ."},
    {111, "Num /"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {166, "Browser Back"},
    {167, "Browser Forward"},
    {168, "Browser Refresh"},
    {169, "Browser Stop"},
    {170, "Browser Search"},
    {171, "Browser Favorites"},
    {172, "Browser Home"},
    {173, "Volume Mute"},
    {174, "Volume Down"},
    {175, "Volume Up"},
    {176, "Next"},
    {177, "Previous"},
    {178, "Stop"},
    {179, "Play/Pause"},
    {180, "Launch Mail"},
    {186, ";"},
    {187, "="},
    {188, ","},
    {189, "-"},
    {190, "."},
    {191, "/"},
    {192, "Tilda"},
    {219, "["},
    {220, "\\"},
    {221, "]"},
    {222, "'"},
};

// Names built from the code: digits, letters, keypad digits and function keys.
constexpr std::array<std::string_view, 10> kDigits{"0", "1", "2", "3", "4",
                                                   "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 26> kLetters{"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                    "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                    "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::array<std::string_view, 10> kNumPad{"NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3",
                                                   "NumPad 4", "NumPad 5", "NumPad 6", "NumPad 7",
                                                   "NumPad 8", "NumPad 9"};
constexpr std::array<std::string_view, 24> kFunctionKeys{
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

}  // namespace

// Each range must stay as long as its array, since the index is not checked: 112..135 covers the
// 24 function keys, and 113 gives index 1, "F2". The views point at string literals, so they
// remain valid after the call.
std::string_view KeyName(std::uint32_t key) {
    if (key >= 48 && key <= 57) return kDigits[key - 48];
    if (key >= 65 && key <= 90) return kLetters[key - 65];
    if (key >= 96 && key <= 105) return kNumPad[key - 96];
    if (key >= 112 && key <= 135) return kFunctionKeys[key - 112];
    for (const auto& named : kNamedKeys) {
        if (named.code == key) return named.name;
    }
    return {};
}

// The order is fixed as Ctrl, Shift, Alt, whatever order the keys were pressed in. Key 65 with Alt
// and Ctrl gives "Ctrl + Alt + A".
std::string KeyText(std::uint32_t key, Modifiers shift) {
    std::string modifiers;
    auto add = [&modifiers](std::string_view name) {
        if (!modifiers.empty()) modifiers += " + ";
        modifiers += name;
    };
    if (shift.ctrl) add("Ctrl");
    if (shift.shift) add("Shift");
    if (shift.alt) add("Alt");
    const std::string_view name = KeyName(key);
    if (modifiers.empty()) return std::string(name);
    return modifiers + " + " + std::string(name);
}

Modifiers ModifiersOf(std::uint32_t value) {
    return Modifiers{
        .shift = (value & kShortCutShift) != 0,
        .ctrl = (value & kShortCutCtrl) != 0,
        .alt = (value & kShortCutAlt) != 0,
    };
}

// The key is not masked, so it must not contain modifier bits itself. Key 65 with Ctrl and Shift
// gives 0x41 | 0x4000 | 0x2000 = 0x6041.
std::uint32_t ShortCutValue(std::uint32_t key, Modifiers shift) {
    return key | (shift.shift ? kShortCutShift : 0) | (shift.ctrl ? kShortCutCtrl : 0) |
           (shift.alt ? kShortCutAlt : 0);
}

std::string ShortCutText(std::uint32_t value) {
    if (value == 0) return {};
    return KeyText(value & ~kShortCutModifierBits, ModifiersOf(value));
}

std::int32_t ParseHotKeyText(std::string_view text) {
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed, so "65 " counts as 0. So do "+65" and empty text, which
    // from_chars does not accept, and "2147483648", which overflows.
    if (ec != std::errc{} || end != last) return 0;
    return value;
}

std::string HotKeyText(std::uint16_t value, bool win) {
    // Zero has no negative form, so the Win flag is dropped here. Otherwise 16449 (Ctrl + A) with
    // Win becomes "-16449".
    if (value == 0) return "0";
    return (win ? "-" : "") + std::to_string(value);
}

StoredHotKey ReadStoredHotKey(std::string_view text) {
    // Widened to 64 bits because the lowest 32-bit number has no positive counterpart. "-65601"
    // gives 65601 & 0xFFFF = 65, with win set.
    const std::int64_t v = ParseHotKeyText(text);
    return StoredHotKey{
        .value = static_cast<std::uint16_t>((v < 0 ? -v : v) & 0xFFFF),
        .win = v < 0,
    };
}

std::optional<HotKeyRegistration> DecodeHotKey(std::int32_t stored) {
    const std::int64_t wide = stored;
    const auto a = static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
    // The sign is already gone from a, so -17, Win with Ctrl alone, is turned down as well.
    if (a == 0 || a == 16 || a == 17 || a == 18) return std::nullopt;
    HotKeyRegistration hotKey;
    hotKey.win = stored < 0;
    hotKey.shortCut = a;
    // Only the modifier bits are cleared. For -16449, a is 0x4041, keyCode becomes 65 and
    // modifiers kModWin | kModControl, which is 10.
    hotKey.keyCode = a & ~kShortCutModifierBits;
    if (hotKey.win) hotKey.modifiers |= kModWin;
    if (a & kShortCutAlt) hotKey.modifiers |= kModAlt;
    if (a & kShortCutCtrl) hotKey.modifiers |= kModControl;
    if (a & kShortCutShift) hotKey.modifiers |= kModShift;
    return hotKey;
}

std::string HotKeyDisplayName(const HotKeyRegistration& hotKey) {
    // Starting from a std::string makes each + a string concatenation. A stored -16449 is named
    // "Win + Ctrl + A", quotes included.
    return std::string("\"") + (hotKey.win ? "Win + " : "") + ShortCutText(hotKey.shortCut) + "\"";
}

}  // namespace kestrine
