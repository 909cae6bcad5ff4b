// The executable of the application whose window is in front.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrine::platform {

class ForegroundApplication {
  public:
    virtual ~ForegroundApplication() = default;
    // Full path of the main executable of the process owning the active
    // window; empty when any step of finding it fails.
    virtual std::string path() = 0;
    // False on a desktop that tells nobody which window is in front; path()
    // is then always empty.
    virtual bool told() const { return true; }
};

// Where the window in front is learnt from, by session.
enum class ForegroundSource { X11, SwayIpc, Hyprland, KWin, NotTold, None };

struct SessionFacts {
    bool wayland = false;           // WAYLAND_DISPLAY names a socket
    bool display = false;           // DISPLAY
    std::string swaySocket;         // SWAYSOCK, else I3SOCK, when it names a socket
    std::string hyprlandSignature;  // HYPRLAND_INSTANCE_SIGNATURE
    bool kde = false;               // XDG_CURRENT_DESKTOP names KDE
    static SessionFacts fromProcess();
};

ForegroundSource chooseForegroundSource(const SessionFacts& facts);

// The target of /proc/<pid>/exe; empty for a process that has ended, one of
// another user, or pid 0.
std::string executableOf(long pid);

// The "pid" of the node of an i3-ipc get_tree answer whose "focused" is true.
std::optional<long> focusedPidInTree(const std::string& json);
// The "pid" member of a JSON object (the answer to Hyprland's j/activewindow).
std::optional<long> pidOfObject(const std::string& json);

// One request over the i3-ipc framing; the whole answer's payload, or nothing
// when the socket does not answer a whole message within `deadlineMs`.
std::optional<std::string> i3IpcRequest(const std::string& socketPath, uint32_t type,
                                        const std::string& payload, int deadlineMs);
// One command to Hyprland's request socket; all it writes before it closes.
std::optional<std::string> hyprlandRequest(const std::string& socketPath,
                                           const std::string& command, int deadlineMs);
// The request socket of the Hyprland instance: under XDG_RUNTIME_DIR when
// there, else under /tmp.
std::string hyprlandSocketPath(const std::string& signature);

// Where a KWin script reports the active window's pid: callDBus(service, path,
// interface, method, serial, pid), pid 0 for no window.
struct KWinReportTarget {
    std::string service;  // the engine's unique bus name
    std::string path;
    std::string interface;
    std::string method;
};
// The script for KWin 5 (workspace.activeClient) and 6 (workspace.activeWindow);
// empty when a name would not fit in a script's string.
std::string kwinActiveWindowScript(const KWinReportTarget& target, uint32_t serial);

std::unique_ptr<ForegroundApplication> makeSwayForegroundApplication(std::string socketPath);
std::unique_ptr<ForegroundApplication> makeHyprlandForegroundApplication(std::string signature);
std::unique_ptr<ForegroundApplication> makeX11ForegroundApplication();
// For a desktop that does not tell: always empty, told() false.
std::unique_ptr<ForegroundApplication> makeNotToldForegroundApplication();

// The source the session offers. KWin is asked over D-Bus, which this library
// does not speak: there the caller brings its own, else nothing is told.
std::unique_ptr<ForegroundApplication> makeForegroundApplication();

}  // namespace kestrine::platform
