#pragma once
// The stored hot-key value in the trigger form desktops take for global
// shortcuts: modifiers CTRL, ALT, SHIFT and LOGO, then the key's keysym name,
// joined by "+" (for example "CTRL+ALT+N").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// Empty when nothing is to be bound (see DecodeHotKey) or the key has no name there.
std::string PortalTrigger(std::int32_t stored);

// The stored value (negated with LOGO) of a trigger; nullopt for a text that
// names an unknown key or modifier, repeats one, or has no key.
std::optional<std::int32_t> StoredHotKeyOfTrigger(std::string_view trigger);

// The engine's actions as the desktop's global-shortcut service knows them.
inline constexpr std::string_view kShortcutShowSettings = "show-settings";
inline constexpr std::string_view kShortcutPrevious = "previous";
inline constexpr std::string_view kShortcutNext = "next";

// What the engine tells the settings program, in the runtime folder, about the
// keys the desktop bound; absent while no desktop binds them.
inline constexpr std::string_view kDesktopHotKeysFile = "HotKeys";

struct DesktopShortcut {
    std::string id;
    std::string trigger;  // as the desktop describes it; empty when it bound none

    bool operator==(const DesktopShortcut&) const = default;
};

// One "id=trigger" line each; line breaks inside a trigger become spaces.
std::string DesktopShortcutsText(const std::vector<DesktopShortcut>& shortcuts);
// Lines without "=" or with an empty id are skipped.
std::vector<DesktopShortcut> ParseDesktopShortcuts(std::string_view text);

}  // namespace kestrine
