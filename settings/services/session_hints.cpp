#include "settings/services/session_hints.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foreground_app.h"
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
    facts.kde = platform::SessionFacts::fromProcess().kde;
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
    return facts.wayland && !facts.swaySocket && !facts.i3Socket && !facts.hyprland && !facts.kde;
}

namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string LauncherCommand(const std::string& fullPath) {
    return OnPath("kestrine") ? "kestrine" : fullPath;
}

HotKeyWay SessionHotKeyWay(const SessionHintFacts& facts, bool engineToldBound) {
    if (!facts.wayland) return HotKeyWay::Grabbed;
    return engineToldBound ? HotKeyWay::DesktopBound : HotKeyWay::BindCommands;
}

std::optional<std::vector<DesktopShortcut>> ReadDesktopShortcuts(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return std::nullopt;
    // A few short lines; anything longer is not the engine's.
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    return ParseDesktopShortcuts(text);
}

std::string BindCommand(std::string_view id, const std::string& ctl) {
    // kestrinectl's own words for the three actions.
    const char* word = id == kShortcutNext       ? "next"
                       : id == kShortcutPrevious ? "previous"
                                                 : "settings";
    // Desktops split the line as a shell would.
    std::string line;
    const bool plain = ctl.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") ==
                       std::string::npos;
    if (!plain) line.push_back('\'');
    for (char c : ctl) {
        if (c == '\'') {
            line.append("'\\''");
        } else {
            line.push_back(c);
        }
    }
    if (!plain) line.push_back('\'');
    line.push_back(' ');
    line.append(word);
    return line;
}

std::string CtlCommand(const std::string& programFolder) {
    return OnPath("kestrinectl") ? "kestrinectl" : programFolder + "kestrinectl";
}

}  // namespace kestrine::settings
