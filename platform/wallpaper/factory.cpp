#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::vector<std::string> desktopNames(const std::string& value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(':', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) names.push_back(upper(value.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

enum class Backend { None, Gnome, Cinnamon, Mate, Xfce, Plasma, Sway, Hyprland, Swaybg, X11 };

Backend byName(const std::string& name) {
    std::string n = upper(name);
    if (n == "GNOME") return Backend::Gnome;
    if (n == "CINNAMON") return Backend::Cinnamon;
    if (n == "MATE") return Backend::Mate;
    if (n == "XFCE") return Backend::Xfce;
    if (n == "PLASMA" || n == "KDE") return Backend::Plasma;
    if (n == "SWAY") return Backend::Sway;
    if (n == "HYPRLAND") return Backend::Hyprland;
    if (n == "SWAYBG") return Backend::Swaybg;
    if (n == "X11") return Backend::X11;
    return Backend::None;
}

Backend fromDesktop(const DesktopEnvironment& env) {
    for (const std::string& n : desktopNames(env.currentDesktop)) {
        if (n == "GNOME" || n == "UNITY" || n == "BUDGIE" || n == "PANTHEON" || n == "UBUNTU" ||
            n == "GNOME-CLASSIC" || n == "GNOME-FLASHBACK")
            return Backend::Gnome;
        if (n == "X-CINNAMON" || n == "CINNAMON") return Backend::Cinnamon;
        if (n == "MATE") return Backend::Mate;
        if (n == "XFCE") return Backend::Xfce;
        if (n == "KDE") return Backend::Plasma;
        if (n == "SWAY") return Backend::Sway;
        if (n == "HYPRLAND") return Backend::Hyprland;
    }
    if (env.haveSwaySocket) return Backend::Sway;
    if (env.haveHyprland) return Backend::Hyprland;
    return Backend::None;
}

const char* helperOf(Backend b) {
    switch (b) {
        case Backend::Gnome:
        case Backend::Cinnamon:
        case Backend::Mate:
            return "gsettings";
        case Backend::Xfce:
            return "xfconf-query";
        case Backend::Plasma:
            return "dbus-send";
        case Backend::Sway:
            return "swaymsg";
        case Backend::Hyprland:
            return "hyprctl";
        case Backend::Swaybg:
            return "swaybg";
        case Backend::None:
        case Backend::X11:
            break;
    }
    return nullptr;
}

}  // namespace

DesktopEnvironment DesktopEnvironment::fromProcess() {
    DesktopEnvironment env;
    env.currentDesktop = envOr("XDG_CURRENT_DESKTOP");
    env.forcedBackend = envOr("KESTRINE_WALLPAPER_BACKEND");
    env.haveSwaySocket = !envOr("SWAYSOCK").empty();
    env.haveDisplay = !envOr("DISPLAY").empty();
    env.haveHyprland = !envOr("HYPRLAND_INSTANCE_SIGNATURE").empty();
    // A WAYLAND_DISPLAY left over in an X11 session names nobody: that session
    // keeps its root window.
    if (!envOr("WAYLAND_DISPLAY").empty()) {
        env.haveLayerShell = WaylandOffers("zwlr_layer_shell_v1", &env.haveWayland);
    }
    return env;
}

std::unique_ptr<WallpaperSetter> makeWallpaperSetter(const DesktopEnvironment& env,
                                                     ProgramRunner& runner) {
    Backend b = byName(env.forcedBackend);
    const bool forced = b != Backend::None;
    if (!forced) {
        b = fromDesktop(env);
        const char* helper = helperOf(b);
        if (helper && !runner.available(helper)) b = Backend::None;
        // Any other compositor with the layer shell shows what swaybg draws.
        if (b == Backend::None && env.haveWayland && env.haveLayerShell) b = Backend::Swaybg;
    }
    const bool swaybg = env.haveLayerShell && runner.available("swaybg");
    if (!forced && env.haveWayland && (b == Backend::None || (b == Backend::Swaybg && !swaybg))) {
        // XWayland's root window would take the picture unseen, the change counted as made.
        std::string desktop = env.currentDesktop.empty() ? "Wayland" : env.currentDesktop;
        return makeUnservedSetter(
            desktop,
            env.haveLayerShell
                ? "swaybg, which draws the wallpaper on this desktop, is not installed"
                : "the " + desktop + " desktop offers no wallpaper interface Kestrine knows");
    }
    std::unique_ptr<WallpaperSetter> chosen;
    switch (b) {
        case Backend::Gnome:
            chosen = makeGSettingsSetter(runner, GSettingsFlavour::Gnome);
            break;
        case Backend::Cinnamon:
            chosen = makeGSettingsSetter(runner, GSettingsFlavour::Cinnamon);
            break;
        case Backend::Mate:
            chosen = makeGSettingsSetter(runner, GSettingsFlavour::Mate);
            break;
        case Backend::Xfce:
            chosen = makeXfceSetter(runner);
            break;
        case Backend::Plasma:
            chosen = makePlasmaSetter(runner);
            break;
        case Backend::Sway:
            chosen = makeSwaySetter(runner);
            break;
        case Backend::Hyprland:
            return makeHyprpaperSetter(runner, swaybg ? makeSwaybgSetter() : nullptr);
        case Backend::Swaybg:
            return makeSwaybgSetter();
        case Backend::None:
        case Backend::X11:
            return makeX11RootSetter();
    }
    // A Wayland compositor draws its own background: XWayland's root window
    // taking the picture would count as shown while nobody sees it.
    if (!env.haveDisplay || env.haveWayland || b == Backend::Sway) return chosen;
    return makeFallbackSetter(std::move(chosen), makeX11RootSetter());
}

}  // namespace kestrine::platform
