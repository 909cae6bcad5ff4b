// Which canvases a change makes for the desktop's monitors, which file each
// goes to, and what each monitor shows of them. "MonitorMode": 0 one canvas of
// the primary monitor's size, as on a single screen; 1 every monitor its own
// canvas, fitted to its size and work area; 2 one canvas across the bounding
// box of all monitors; 3 every monitor its own canvas of a picture of its own.
// A single monitor gets the single canvas in every mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/image_library.h"
#include "platform/monitors.h"
#include "platform/wallpaper_setter.h"

namespace kestrine::engine {

enum class MonitorMode { Primary = 0, EachMonitor = 1, Spanned = 2, OwnPictures = 3 };

// Values outside 0..3 read as the default, 1.
MonitorMode MonitorModeFrom(int32_t stored);

struct MonitorPlan {
    // Empty for the single canvas, which the library makes for the display's
    // primary screen itself, as a one-screen desktop has it.
    std::vector<ScreenJob> canvases;
    platform::DesktopPictures pictures;  // what the desktop is shown when canvases is not empty
    std::string wallpaperFile;           // "Wallpaper": the primary monitor's file
    std::vector<std::string> files;      // every bitmap this plan may write
    // The single canvas's geometry where the library has no display to ask
    // (the compositor's monitors): the primary's pixels and work area.
    std::optional<ScreenJob> singleScreen;
    bool single() const { return canvases.empty(); }
};

// The order monitors take their pictures in: the primary first, then left to
// right, top to bottom.
std::vector<const platform::Monitor*> PictureOrder(const platform::MonitorLayout& layout);

// `bitmapPath` is the one bitmap of the single canvas, the primary monitor's;
// the other files go beside it, named after their monitors. Monitors of the
// same size and work area (of the same size alone, without `useWorkArea`)
// share one canvas, except with pictures of their own: then the canvases are
// in PictureOrder, one a monitor, each for a picture of its own.
MonitorPlan PlanMonitors(const std::optional<platform::MonitorLayout>& layout, MonitorMode mode,
                         bool useWorkArea, const std::string& bitmapPath);

// The per-monitor bitmaps beside `bitmapPath` ("Kestrine-*.bmp") that `plan`
// does not name: what earlier layouts left.
void RemoveStaleMonitorFiles(const MonitorPlan& plan, const std::string& bitmapPath);

}  // namespace kestrine::engine
