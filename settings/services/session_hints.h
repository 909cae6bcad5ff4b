// What the settings window tells about the session it runs in: the line a
// desktop that reads no autostart folder needs, and whether pictures can leave
// room for the desktop's panels at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/portal_trigger.h"

namespace kestrine::settings {

struct SessionHintFacts {
    bool wayland = false;       // WAYLAND_DISPLAY names a live socket
    bool swaySocket = false;    // SWAYSOCK
    bool i3Socket = false;      // I3SOCK
    bool hyprland = false;      // HYPRLAND_INSTANCE_SIGNATURE
    bool rootWorkArea = false;  // the (XWayland) root window carries _NET_WORKAREA
    bool kde = false;           // XDG_CURRENT_DESKTOP names KDE
    static SessionHintFacts fromProcess();
};

struct AutoStartLine {
    std::string line;  // as the desktop's configuration file takes it
    std::string file;  // that file, as the user finds it
};

// sway, i3 and Hyprland start only what their own configuration names; the
// others read the autostart folder and need nothing.
std::optional<AutoStartLine> SessionAutoStartLine(const SessionHintFacts& facts,
                                                  const std::string& command);

// A Wayland desktop that tells no work area: not sway or i3 over their IPC,
// nor GNOME or KDE through the XWayland root.
bool WorkAreaIsWholeMonitor(const SessionHintFacts& facts);

// A Wayland desktop that tells nobody which window is in front: not sway or i3
// over their IPC, nor Hyprland over its socket, nor KWin to its scripts.
bool ForegroundNotTold(const SessionHintFacts& facts);

// "kestrine" when a program of that name is on PATH, else `fullPath`.
std::string LauncherCommand(const std::string& fullPath);

// How the engine's global hot keys work in this session: X key grabs; bound by
// the desktop, which told the engine the keys; or not at all, the user binding
// the engine's commands in the desktop's own settings.
enum class HotKeyWay { Grabbed, DesktopBound, BindCommands };
HotKeyWay SessionHotKeyWay(const SessionHintFacts& facts, bool engineToldBound);

// What the engine wrote to `file` about the keys the desktop bound; nullopt
// when there is no such word.
std::optional<std::vector<DesktopShortcut>> ReadDesktopShortcuts(const std::string& file);

// The line that runs the action `id` (kShortcut*): `ctl` with its argument.
std::string BindCommand(std::string_view id, const std::string& ctl);
// "kestrinectl" when on PATH, else the one in `programFolder`.
std::string CtlCommand(const std::string& programFolder);

}  // namespace kestrine::settings
