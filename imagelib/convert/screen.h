// The primary display's size and work area, which the wallpaper canvas and its
// area come from. Screen coordinates: the primary display's top-left is (0, 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "place/placement.h"

namespace rastrel {

struct ScreenGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Rect workArea;  // the desktop without docked bars
    bool operator==(const ScreenGeometry&) const = default;
};

// The geometry to use now: the override if set, else RASTREL_SCREEN=WxH and
// RASTREL_WORKAREA=L,T,R,B from the environment, else the X display (either
// variable alone replaces only its part). Raises a display error when no
// display can be asked.
ScreenGeometry CurrentScreenGeometry();

// For tests and tools in the same process; nullopt removes the override.
void SetScreenGeometryOverride(std::optional<ScreenGeometry> geometry);

// "1920x1080"; "0,0,1920,1040". nullopt for anything else (or an empty size).
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseScreenSize(std::string_view text);
std::optional<Rect> ParseWorkArea(std::string_view text);

// What the display reports, in root-window coordinates, turned into the
// primary display's geometry: the work area is clipped to the output and is
// the whole output when absent or when nothing of it lies on the output.
ScreenGeometry GeometryFromOutput(const Rect& output, std::optional<Rect> workArea);

// Asks the X server (RandR primary output, else the first active one, else the
// root window; _NET_WORKAREA of the current desktop). Raises "EDisplayError"
// when there is no display.
ScreenGeometry QueryDisplayGeometry();

}  // namespace rastrel
