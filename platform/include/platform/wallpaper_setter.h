// Making a bitmap file the desktop wallpaper, one backend per desktop.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrine::platform {

class WallpaperSetter {
  public:
    virtual ~WallpaperSetter() = default;
    virtual const char* name() const = 0;
    // Shows `bitmapPath` on the desktop now, even when it is the file already
    // shown; false when the desktop refused it.
    virtual bool apply(const std::string& bitmapPath) = 0;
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
    static DesktopEnvironment fromProcess();
};

std::unique_ptr<ProgramRunner> makeProcessRunner();

// Picks the backend for the running desktop; the X11 root window when no
// desktop is recognised or its helper program is missing, and, with a display,
// also whenever the chosen desktop refuses a bitmap (its shell not running).
std::unique_ptr<WallpaperSetter> makeWallpaperSetter(const DesktopEnvironment& env,
                                                     ProgramRunner& runner);

}  // namespace kestrine::platform
