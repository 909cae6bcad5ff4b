// The arithmetic and texts of the information window: which pages it has,
// where it sits, which list entries its thumbnails show, its path text, and
// when the pointer counts as inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/hover_rule.h"
#include "engine/core/ports.h"
#include "platform/monitors.h"

namespace kestrine::engine {

inline constexpr int kInfoClientWidth = 445;
inline constexpr int kInfoClientHeight = 325;
inline constexpr int kThumbnailWidth = 200;
inline constexpr int kThumbnailHeight = 150;
inline constexpr int32_t kInfoStatsMs = 500;
inline constexpr int32_t kInfoCloseMs = 1000;

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The preview page exists only with more than two pictures in the list.
bool PreviewPageShown(int32_t count);

// Whatever the change order, the thumbnails show "Index" - 1 and "Index" + 1,
// wrapped as a step wraps.
struct Neighbours {
    int32_t previous = 0;
    int32_t next = 0;
};
Neighbours NeighbourPositions(int32_t index, int32_t count);

// The outer frame's top-left: 10 pixels from the right and bottom edges of the
// work area.
ScreenPoint InfoWindowPosition(const ScreenRect& workArea, int outerWidth, int outerHeight);

// The work area the window goes in: that of the monitor holding the tray
// icon, else (no icon known, or off every monitor) the primary's.
ScreenRect InfoWindowArea(const platform::MonitorLayout& layout,
                          std::optional<ScreenPoint> trayIcon);

// Edges count as inside.
bool PointInside(const ScreenRect& rect, ScreenPoint point);

// Three lines: current, next, previous. When the monitors show pictures of
// their own (`currentMonitors` as "CurrentMonitors" holds them), each monitor
// but the primary gets a line of its own after the current one.
std::string PreviewPathText(const Texts& texts, const std::string& current, const std::string& next,
                            const std::string& previous, const std::string& currentMonitors = {});

}  // namespace kestrine::engine
