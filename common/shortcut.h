#pragma once
// The 16-bit shortcut value both programs store (Windows virtual-key code in bits
// 0..7, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt), its fixed English text form, and the
// decimal text the global hot keys are stored as (negated when the Win key belongs
// to the combination).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

inline constexpr std::uint32_t kShortCutShift = 0x2000;
inline constexpr std::uint32_t kShortCutCtrl = 0x4000;
inline constexpr std::uint32_t kShortCutAlt = 0x8000;
inline constexpr std::uint32_t kShortCutModifierBits =
    kShortCutShift | kShortCutCtrl | kShortCutAlt;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    bool operator==(const Modifiers&) const = default;
};

// The key's English name; empty for codes without one.
std::string_view KeyName(std::uint32_t key);
std::string KeyText(std::uint32_t key, Modifiers shift);
// Empty for 0; otherwise KeyText of the value's key and modifier bits.
std::string ShortCutText(std::uint32_t value);

Modifiers ModifiersOf(std::uint32_t value);
std::uint32_t ShortCutValue(std::uint32_t key, Modifiers shift);

// Stored hot-key text: a signed 32-bit decimal number, anything else counting as 0.
std::int32_t ParseHotKeyText(std::string_view text);
// What the settings program stores: "0" for no hot key, else the decimal value,
// negated when the Win key is added.
std::string HotKeyText(std::uint16_t value, bool win);

// What a hot-key edit shows for a stored text: the low 16 bits of |v|, and the
// "Win +" box checked exactly when v is negative.
struct StoredHotKey {
    std::uint16_t value = 0;
    bool win = false;
};
StoredHotKey ReadStoredHotKey(std::string_view text);

// Registration modifiers of the global hot-key facility.
inline constexpr std::uint32_t kModAlt = 1;
inline constexpr std::uint32_t kModControl = 2;
inline constexpr std::uint32_t kModShift = 4;
inline constexpr std::uint32_t kModWin = 8;

struct HotKeyRegistration {
    std::uint32_t modifiers = 0;  // kMod* bits
    std::uint32_t keyCode = 0;    // the value without its modifier bits; higher bits kept
    std::uint32_t shortCut = 0;   // |v|, for naming the combination
    bool win = false;
};

// nullopt when nothing is to be registered: 0, or Shift, Ctrl or Alt alone (16..18).
std::optional<HotKeyRegistration> DecodeHotKey(std::int32_t stored);
// The name used in failure messages, in double quotes, "Win + " first when it applies.
std::string HotKeyDisplayName(const HotKeyRegistration& hotKey);

}  // namespace kestrine
