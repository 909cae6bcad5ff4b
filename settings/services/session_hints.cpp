#include "settings/services/session_hints.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/window_system.h"

namespace kestrine::settings {
namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

SessionHintFacts SessionHintFacts::fromProcess() {
    SessionHintFacts facts;
    facts.wayland = platform::WaylandSessionLive();
    facts.swaySocket = set("SWAYSOCK");
    facts.i3Socket = set("I3SOCK");
    facts.hyprland = set("HYPRLAND_INSTANCE_SIGNATURE");
    return facts;
}

std::optional<AutoStartLine> SessionAutoStartLine(const SessionHintFacts& facts,
                                                  const std::string& command) {
    if (facts.hyprland) {
        return AutoStartLine{"exec-once = " + command, "~/.config/hypr/hyprland.conf"};
    }
    if (facts.swaySocket) return AutoStartLine{"exec " + command, "~/.config/sway/config"};
    if (facts.i3Socket) return AutoStartLine{"exec " + command, "~/.config/i3/config"};
    return std::nullopt;
}

bool WorkAreaIsWholeMonitor(const SessionHintFacts& facts) {
    return facts.wayland && !facts.swaySocket && !facts.i3Socket && !facts.rootWorkArea;
}

bool ForegroundNotTold(const SessionHintFacts& facts) {
    return facts.wayland && !facts.swaySocket && !facts.i3Socket && !facts.hyprland;
}

std::string LauncherCommand(const std::string& fullPath) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && access((folder + "/kestrine").c_str(), X_OK) == 0) return "kestrine";
        start = end + 1;
    }
    return fullPath;
}

}  // namespace kestrine::settings
