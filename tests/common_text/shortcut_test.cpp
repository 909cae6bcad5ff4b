/*
 * Checks how a shortcut is shown, stored and registered. A shortcut is one number, with the key
 * code in the low byte and Shift, Ctrl and Alt as the bits 0x2000, 0x4000 and 0x8000. As stored
 * decimal text it may be negative, which adds the Win key. The tests go from key names over the
 * split of that number and the parsing of its text to the modifiers and key code for registration.
 */
#include "common/shortcut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrine {
namespace {

TEST(KeyText, NamesAndModifierOrder) {
    const Modifiers none{}, ctrl{.ctrl = true}, shift{.shift = true}, alt{.alt = true};
    const Modifiers all{.shift = true, .ctrl = true, .alt = true};
    // The modifiers read Ctrl, Shift, Alt, whatever order they were set in. A key without a name
    // still leaves the trailing " + ". Function keys count from 112, so 116 is F5 and 135 is F24,
    // while 136 has no name.
    struct Case {
        std::uint32_t key;
        Modifiers shift;
        std::string want;
    } cases[] = {
        {116, {.ctrl = true, .alt = true}, "Ctrl + Alt + F5"},
        {65, shift, "Shift + A"},
        {220, ctrl, "Ctrl + \\"},
        {112, all, "Ctrl + Shift + Alt + F1"},
        {91, ctrl, "Ctrl + "},  // a key without a name
        {91, none, ""},
        {100, alt, "Alt + NumPad 4"},
        {124, none, "F13"},
        {135, none, "F24"},
        {136, none, ""},
        {48, none, "0"},
        {57, none, "9"},
        {90, none, "Z"},
        {8, none, "BackSpace"},
        {42, none, ""},
        {192, none, "Tilda"},
        {222, none, "'"},
        {179, none, "Play/Pause"},
        {106, none, "Num *"},
        {0, none, ""},
        {300, none, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyText(c.key, c.shift), c.want) << c.key;
}

TEST(ShortCutText, SplitsTheValue) {
    // 49239 is 0xC057: 0xC000 for Ctrl and Alt, and 0x57, which is 87, for W.
    struct Case {
        std::uint32_t value;
        std::string want;
    } cases[] = {
        {0, ""},
        {0x4041, "Ctrl + A"},
        {0x2041, "Shift + A"},
        {0xC074, "Ctrl + Alt + F5"},
        {49239, "Ctrl + Alt + W"},
        {16605, "Ctrl + ]"},
        {32856, "Alt + X"},
        {46, "Delete"},
        {0x4000, "Ctrl + "},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortCutText(c.value), c.want) << c.value;
    EXPECT_EQ(ShortCutValue(65, {.ctrl = true}), 0x4041u);
    EXPECT_EQ(ModifiersOf(0xE000), (Modifiers{.shift = true, .ctrl = true, .alt = true}));
}

TEST(StoredHotKeys, ParseAndWriteTheDecimalText) {
    // The whole text must be a decimal number that fits 32 bits; a leading space, a trailing
    // letter or an overflow gives 0. `shown` is the low 16 bits without the sign, so 65601, which
    // is 65536 + 65, shows as 65.
    struct Case {
        std::string text;
        std::int32_t value;
        std::uint16_t shown;
        bool win;
    } cases[] = {
        {"0", 0, 0, false},
        {"49239", 49239, 49239, false},
        {"-49239", -49239, 49239, true},
        {"-0", 0, 0, false},
        {"", 0, 0, false},
        {"abc", 0, 0, false},
        {"12x", 0, 0, false},
        {" 12", 0, 0, false},
        {"99999999999", 0, 0, false},
        {"-2147483648", INT32_MIN, 0, true},
        {"65601", 65601, 65, false},  // the edit keeps the low 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHotKeyText(c.text), c.value) << c.text;
        const auto stored = ReadStoredHotKey(c.text);
        EXPECT_EQ(stored.value, c.shown) << c.text;
        EXPECT_EQ(stored.win, c.win) << c.text;
    }
    EXPECT_EQ(HotKeyText(49239, false), "49239");
    EXPECT_EQ(HotKeyText(49239, true), "-49239");
    // Zero has no sign to carry the Win key, so it is written as plain "0".
    EXPECT_EQ(HotKeyText(0, true), "0");
}

TEST(DecodeHotKey, RegistrationModifiersAndKey) {
    // -16462 is Win with 16384 + 78, so Ctrl and N. The bare codes 16 to 18 are the modifier keys
    // themselves and do not register, yet 16401, Ctrl with 17, does. The magnitude of INT32_MIN
    // does not fit a signed 32-bit number, so the key code is unsigned.
    struct Case {
        std::int32_t stored;
        bool registers;
        std::uint32_t modifiers, key;
        std::string name;
    } cases[] = {
        {-16462, true, kModWin | kModControl, 78, "\"Win + Ctrl + N\""},
        {0xE000 + 112, true, kModAlt | kModControl | kModShift, 112, "\"Ctrl + Shift + Alt + F1\""},
        {17, false, 0, 0, ""},
        {16, false, 0, 0, ""},
        {-18, false, 0, 0, ""},
        {0, false, 0, 0, ""},
        {16401, true, kModControl, 17, "\"Ctrl + \""},
        {0x10041, true, 0, 0x10041, "\"\""},  // higher bits stay in the key code
        {INT32_MIN, true, kModWin, 0x80000000u, "\"Win + \""},
    };
    for (const auto& c : cases) {
        const auto hotKey = DecodeHotKey(c.stored);
        ASSERT_EQ(hotKey.has_value(), c.registers) << c.stored;
        // The refused values have nothing further to compare.
        if (!hotKey) continue;
        EXPECT_EQ(hotKey->modifiers, c.modifiers) << c.stored;
        EXPECT_EQ(hotKey->keyCode, c.key) << c.stored;
        EXPECT_EQ(HotKeyDisplayName(*hotKey), c.name) << c.stored;
    }
}

}  // namespace
}  // namespace kestrine
