// Making a bitmap file the desktop wallpaper, one backend per desktop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/monitors.h"

namespace kestrine::platform {

// One monitor's part of a desktop of several.
struct MonitorPicture {
    std::string name;
    MonitorRect bounds;   // where the monitor lies on the root window
    std::string canvas;   // the bitmap file its picture is cut from
    int32_t canvasX = 0;  // the monitor's top-left corner in the canvas
    int32_t canvasY = 0;
    // A bitmap of exactly this monitor's picture: the canvas itself when it is
    // one, else the file a backend that needs one writes.
    std::string ownFile;
    bool primary = false;
    bool operator==(const MonitorPicture&) const = default;
};

struct DesktopPictures {
    int32_t rootWidth = 0;
    int32_t rootHeight = 0;
    std::vector<MonitorPicture> monitors;  // the primary first
    // A bitmap of the monitors' bounding box: a canvas that already is one, or
    // the file a backend that spans one picture across them writes.
    std::string spannedFile;
    const MonitorPicture& primary() const { return monitors.front(); }
    MonitorRect boundingBox() const;
    bool operator==(const DesktopPictures&) const = default;
};

class WallpaperSetter {
  public:
    virtual ~WallpaperSetter() = default;
    virtual const char* name() const = 0;
    // Shows `bitmapPath` on the desktop now, even when it is the file already
    // shown; false when the desktop refused it.
    virtual bool apply(const std::string& bitmapPath) = 0;
    // Shows each monitor its own picture; the files a backend writes for it
    // are written whole or not at all. A backend that cannot tell its
    // monitors apart shows the primary's.
    virtual bool applyMonitors(const DesktopPictures& pictures) {
        return apply(pictures.primary().canvas);
    }
    // The desktop's name when no backend can serve it, else empty: every
    // change there fails.
    virtual std::string unserved() const { return {}; }
};

// Result of a helper program run to its end.
struct ProgramResult {
    bool started = false;
    int exitCode = -1;
    std::string output;  // standard output, bounded
    bool ok() const { return started && exitCode == 0; }
};

// Starts helper programs from an argument vector, never through a shell.
class ProgramRunner {
  public:
    virtual ~ProgramRunner() = default;
    virtual ProgramResult run(const std::vector<std::string>& argv) = 0;
    // Whether `program` is found in PATH.
    virtual bool available(const std::string& program) = 0;
};

// What the factory looks at to pick a backend.
struct DesktopEnvironment {
    std::string currentDesktop;   // XDG_CURRENT_DESKTOP
    std::string forcedBackend;    // KESTRINE_WALLPAPER_BACKEND, empty when not set
    bool haveSwaySocket = false;  // SWAYSOCK
    bool haveDisplay = false;     // DISPLAY
    bool haveWayland = false;     // WAYLAND_DISPLAY names a live compositor: an X root
                                  // window there is XWayland's, unseen
    bool haveHyprland = false;    // HYPRLAND_INSTANCE_SIGNATURE
    bool haveLayerShell = false;  // the compositor offers zwlr_layer_shell_v1
    static DesktopEnvironment fromProcess();
};

std::unique_ptr<ProgramRunner> makeProcessRunner();

// Picks the backend for the running desktop; the X11 root window when no
// desktop is recognised or its helper program is missing, and, with a display,
// also whenever the chosen desktop refuses a bitmap (its shell not running);
// never under Wayland, where nobody sees that root window: there a compositor
// with the layer shell gets swaybg, and one without a setter that refuses.
std::unique_ptr<WallpaperSetter> makeWallpaperSetter(const DesktopEnvironment& env,
                                                     ProgramRunner& runner);

}  // namespace kestrine::platform
