// Where a window opens: the stored placement under "Positions" fitted to the screen.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "common/setting_access.h"
#include "settings/services/settings_state.h"

namespace kestrine::settings {

struct TFormPlacement {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t windowState = 0;  // 0 normal, 1 minimised, 2 maximised
    bool operator==(const TFormPlacement&) const = default;
};

// What is stored: -4444 (the default, never a coordinate) centres, a negative value
// becomes 0, a window past the right or bottom edge is pulled back inside.
std::int32_t PlaceOnAxis(std::int32_t stored, std::int32_t size, std::int32_t screenSize);

// Reads the placement of the form class: with `withSize` the stored size (700 x 500 by
// default, at most the screen's), else `currentWidth` x `currentHeight`; then the
// position fitted to the screen. With `firstError`, a value that cannot be read keeps
// its default (the window still opens centred) and the first such error is kept there.
TFormPlacement LoadFormPlacement(const SettingAccess& access, std::string_view className,
                                 bool withSize, std::int32_t currentWidth,
                                 std::int32_t currentHeight, std::int32_t screenWidth,
                                 std::int32_t screenHeight,
                                 std::exception_ptr* firstError = nullptr);
// The preview panel as the window can show it: each size between the panel's least one
// and the screen's, a floating panel's position on the screen. The docked position
// is the dock's business and stays as stored.
inline constexpr std::int32_t kPanelMinWidth = 150;
inline constexpr std::int32_t kPanelMinHeight = 120;
TPanelPlacement FitPanelPlacement(TPanelPlacement placement, std::int32_t screenWidth,
                                  std::int32_t screenHeight);

// Left and Top, then (with `withSize`) Width and Height, then Window State.
void SaveFormPlacement(const SettingAccess& access, std::string_view className, bool withSize,
                       const TFormPlacement& placement);

}  // namespace kestrine::settings
