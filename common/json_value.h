// Just enough JSON for what compositors answer over their IPC (sway's and i3's
// trees and workspaces, Hyprland's window): objects, arrays, strings (escapes
// stepped over, not decoded), integers, true/false/null; bounded in depth.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool flag = false;
    std::int64_t number = 0;
    bool whole = false;  // a number written as an integer of at most 12 digits
    std::string text;    // a string's raw text between its quotes
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue, std::less<>> members;

    const JsonValue* member(std::string_view key) const;
    // The member `key` when it is an integer; nothing for any other.
    std::optional<std::int64_t> integer(std::string_view key) const;
    // Whether the member `key` is the literal true.
    bool isTrue(std::string_view key) const;
};

// Nests deeper than any window tree; deeper text is refused, not recursed into.
inline constexpr int kMaxJsonDepth = 200;

// The value `text` holds in whole; nothing for text that is not one JSON value.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace kestrine
