/*
 * Converts between the stored hot-key number and trigger text such as "CTRL+ALT+N", and turns
 * lists of bound shortcuts into lines of text and back. PortalTrigger decodes the number and names
 * its key through KeysymName; StoredHotKeyOfTrigger splits the text at "+" and finds the key
 * through VirtualKeyOf. Those two helpers mirror each other over the same table and number runs,
 * so a key added to one direction must be added to the other. The functions keep no state between
 * calls.
 */
#include "common/portal_trigger.h"

#include <algorithm>
#include <array>

#include "common/shortcut.h"

namespace kestrine {
namespace {

struct KeyName {
    std::uint32_t vk;
    std::string_view name;
};

// Keys outside the letter, digit, keypad-digit and function-key runs.
constexpr std::array<KeyName, 36> kKeys{{
    {8, "BackSpace"},    {9, "Tab"},
    {12, "Clear"},       {13, "Return"},
    {19, "Pause"},       {27, "Escape"},
    {32, "space"},       {33, "Prior"},
    {34, "Next"},        {35, "End"},
    {36, "Home"},        {37, "Left"},
    {38, "Up"},          {39, "Right"},
    {40, "Down"},        {44, "Print"},
    {45, "Insert"},      {46, "Delete"},
    {93, "Menu"},        {106, "KP_Multiply"},
    {107, "KP_Add"},     {109, "KP_Subtract"},
    {110, "KP_Decimal"}, {111, "KP_Divide"},
    {186, "semicolon"},  {187, "equal"},
    {188, "comma"},      {189, "minus"},
    {190, "period"},     {191, "slash"},
    {192, "grave"},      {219, "bracketleft"},
    {220, "backslash"},  {221, "bracketright"},
    {222, "apostrophe"}, {47, "Help"},
}};

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string KeysymName(std::uint32_t vk) {
    // These codes equal the ASCII character, so 78 gives "N".
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
    // Keypad digits: 101 gives "KP_5".
    if (vk >= 96 && vk <= 105) return "KP_" + std::to_string(vk - 96);
    // Function keys: 112 gives "F1" and 135 gives "F24".
    if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
    for (const KeyName& k : kKeys) {
        if (k.vk == vk) return std::string(k.name);
    }
    return {};
}

std::optional<std::uint32_t> VirtualKeyOf(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        // Digits and capital letters are their own codes; a small letter is raised first, so "n"
        // and "N" both give 78.
        if (c >= '0' && c <= '9') return std::uint32_t(c);
        if (c >= 'A' && c <= 'Z') return std::uint32_t(c);
        if (c >= 'a' && c <= 'z') return std::uint32_t(c - 'a' + 'A');
    }
    // Reads one or two digits within low..high. A leading zero is refused, so "F05" is no key
    // while "F5" is.
    auto number = [](std::string_view digits, int low, int high) -> std::optional<int> {
        if (digits.empty() || digits.size() > 2) return std::nullopt;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < low || n > high || (digits.size() == 2 && digits[0] == '0')) return std::nullopt;
        return n;
    };
    // A name such as "KP_Add" fails the number test here and is found in the table below.
    if (name.size() > 3 && SameFolded(name.substr(0, 3), "KP_")) {
        if (auto n = number(name.substr(3), 0, 9)) return std::uint32_t(96 + *n);
    }
    if (name.size() > 1 && (name[0] == 'F' || name[0] == 'f')) {
        // "F12" gives 111 + 12 = 123; "F25" is out of range and ends as unknown.
        if (auto n = number(name.substr(1), 1, 24)) return std::uint32_t(111 + *n);
    }
    for (const KeyName& k : kKeys) {
        if (SameFolded(k.name, name)) return k.vk;
    }
    return std::nullopt;
}

}  // namespace

std::string PortalTrigger(std::int32_t stored) {
    const std::optional<HotKeyRegistration> hotKey = DecodeHotKey(stored);
    if (!hotKey) return {};
    const std::string key = KeysymName(hotKey->keyCode);
    if (key.empty()) return {};
    std::string trigger;
    // The fixed order gives one spelling for each combination, whatever order a parsed trigger
    // had.
    if (hotKey->modifiers & kModControl) trigger += "CTRL+";
    if (hotKey->modifiers & kModAlt) trigger += "ALT+";
    if (hotKey->modifiers & kModShift) trigger += "SHIFT+";
    if (hotKey->modifiers & kModWin) trigger += "LOGO+";
    return trigger + key;
}

std::optional<std::int32_t> StoredHotKeyOfTrigger(std::string_view trigger) {
    Modifiers modifiers;
    bool logo = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = trigger.find('+', start);
        const std::string_view part = trigger.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        if (plus == std::string_view::npos) {
            // The part after the last "+" must be the key; "CTRL+" leaves it empty, which matches
            // no name.
            const std::optional<std::uint32_t> vk = VirtualKeyOf(part);
            if (!vk) return std::nullopt;
            const auto value = static_cast<std::int32_t>(ShortCutValue(*vk, modifiers));
            // LOGO has no place in Modifiers and is carried by the sign instead.
            return logo ? -value : value;
        }
        bool* flag = SameFolded(part, "CTRL")    ? &modifiers.ctrl
                     : SameFolded(part, "ALT")   ? &modifiers.alt
                     : SameFolded(part, "SHIFT") ? &modifiers.shift
                     : SameFolded(part, "LOGO")  ? &logo
                                                 : nullptr;
        // Refuses an unknown word, including a key placed before a "+", and a modifier whose flag
        // is already set.
        if (!flag || *flag) return std::nullopt;
        *flag = true;
        start = plus + 1;
    }
}

std::string DesktopShortcutsText(const std::vector<DesktopShortcut>& shortcuts) {
    std::string text;
    for (const DesktopShortcut& s : shortcuts) {
        std::string line = s.id + "=" + s.trigger;
        // A line break left in the text would split the entry in two when it is parsed.
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        text += line + "\n";
    }
    return text;
}

std::vector<DesktopShortcut> ParseDesktopShortcuts(std::string_view text) {
    std::vector<DesktopShortcut> shortcuts;
    while (!text.empty()) {
        // Without a final line end, find gives npos and the minimum takes the rest of the text as
        // the last line.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The cap matters for that last line, where end + 1 would pass the end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t equal = line.find('=');
        // Only the first "=" separates, so the trigger itself may contain more of them.
        if (equal == std::string_view::npos || equal == 0) continue;
        shortcuts.push_back(
            {std::string(line.substr(0, equal)), std::string(line.substr(equal + 1))});
    }
    return shortcuts;
}

}  // namespace kestrine
