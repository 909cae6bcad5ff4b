#pragma once
// The stored hot-key value in the trigger form desktops take for global
// shortcuts: modifiers CTRL, ALT, SHIFT and LOGO, then the key's keysym name,
// joined by "+" (for example "CTRL+ALT+N").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// Empty when nothing is to be bound (see DecodeHotKey) or the key has no name there.
std::string PortalTrigger(std::int32_t stored);

// The stored value (negated with LOGO) of a trigger; nullopt for a text that
// names an unknown key or modifier, repeats one, or has no key.
std::optional<std::int32_t> StoredHotKeyOfTrigger(std::string_view trigger);

}  // namespace kestrine
