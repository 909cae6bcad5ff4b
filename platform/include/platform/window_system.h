// Which of Qt's window-system platforms a program starts on: the session's
// own first (a live Wayland socket), X11 second, and a clear reason when
// neither can start, instead of the toolkit's abort.
#pragma once

#include <string>

namespace kestrine::platform {

// The socket WAYLAND_DISPLAY names: itself when absolute, else under
// XDG_RUNTIME_DIR; empty when either is missing.
std::string WaylandSocketPath();
// True when the session is Wayland: WAYLAND_DISPLAY names a socket that accepts.
bool WaylandSessionLive();

struct WindowSystemFacts {
    std::string forced;          // QT_QPA_PLATFORM, when set
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    bool waylandLive = false;
    bool waylandPlugin = false;  // Qt's wayland platform plugin is installed
    std::string display;         // DISPLAY
    bool xLive = false;
    bool xcbPlugin = false;
    // Reads the environment, tries the sockets and looks for the plugins in
    // `pluginFolders` (each holding a "platforms" folder).
    static WindowSystemFacts probe(const std::string& pluginFolders);
};

struct WindowSystemChoice {
    std::string platforms;  // for QT_QPA_PLATFORM; empty when none can start
    std::string problem;    // why none can: what was tried, what is missing
};

// A forced platform is kept as it is; otherwise every one that can start, in
// the order "wayland;xcb".
WindowSystemChoice ChooseWindowSystem(const WindowSystemFacts& facts);

// Before the toolkit starts: sets QT_QPA_PLATFORM to the choice, or writes
// "<program>: <problem>" on standard error and returns false.
bool PrepareWindowSystem(const char* program, const std::string& pluginFolders);

}  // namespace kestrine::platform
