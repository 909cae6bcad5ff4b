// Plasma sets wallpapers through a script evaluated by its shell over D-Bus.
// The path reaches the script only as an escaped string literal.
#include <string>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

class PlasmaSetter final : public WallpaperSetter {
  public:
    explicit PlasmaSetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "plasma"; }

    bool apply(const std::string& bitmapPath) override {
        return evaluate("var shown = [{name: \"\", x: 0, y: 0, w: 0, h: 0, image: " +
                        scriptString(fileUri(bitmapPath)) + "}];" + kShowEach);
    }

    // Each screen's desktop gets the file of the monitor of its output's
    // name, else of its logical geometry; one on no screen, or on a screen no
    // monitor matches, the primary's.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        std::string shown = "var shown = [";
        for (const MonitorPicture& m : pictures.monitors) {
            if (!writeOwnFile(pictures, m, canvases, error)) return false;
            const MonitorRect& b = m.bounds;
            shown += "{name: " + scriptString(m.name) + ", x: " + std::to_string(b.left) +
                     ", y: " + std::to_string(b.top) + ", w: " + std::to_string(b.width()) +
                     ", h: " + std::to_string(b.height()) +
                     ", image: " + scriptString(fileUri(m.ownFile)) + "},";
        }
        shown += "];";
        return evaluate(shown + kShowEach);
    }

  private:
    // Runs after `shown`, the primary first. Output names are asked of the
    // shell where it can map them; else the logical geometry, which a scaled
    // output and its monitor share. A shell with no desktop on
    // any screen has shown nothing: that is an error, not a change.
    static constexpr const char* kShowEach =
        "var named = typeof screenForConnector == \"function\";"
        "for (var j = 0; j < shown.length; j++)"
        " shown[j].screen = named && shown[j].name ? screenForConnector(shown[j].name) : -1;"
        "function imageOf(screen) {"
        " if (screen < 0) return shown[0].image;"
        " for (var j = 0; j < shown.length; j++)"
        "  if (shown[j].screen == screen) return shown[j].image;"
        " var g = screenGeometry(screen);"
        " for (var j = 0; j < shown.length; j++)"
        "  if (shown[j].screen < 0 && shown[j].x == g.x && shown[j].y == g.y &&"
        " shown[j].w == g.width && shown[j].h == g.height) return shown[j].image;"
        " return shown[0].image;"
        "}"
        "var all = desktops();"
        "var onScreen = 0;"
        "for (var i = 0; i < all.length; i++) {"
        " var d = all[i];"
        " var image = imageOf(d.screen);"
        " if (d.screen >= 0) onScreen++;"
        // Writing the value it already holds does not reload it: clear, then set.
        " d.wallpaperPlugin = \"org.kde.image\";"
        " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
        " d.writeConfig(\"Image\", \"\");"
        " d.writeConfig(\"Image\", image);"
        " d.writeConfig(\"FillMode\", 0);"
        "}"
        "if (onScreen == 0) throw new Error(\"no desktop is on a screen\");";

    bool evaluate(const std::string& script) {
        return runner_
            .run({"dbus-send", "--session", "--type=method_call", "--print-reply",
                  "--dest=org.kde.plasmashell", "/PlasmaShell",
                  "org.kde.PlasmaShell.evaluateScript", "string:" + script})
            .ok();
    }

    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makePlasmaSetter(ProgramRunner& runner) {
    return std::make_unique<PlasmaSetter>(runner);
}

}  // namespace kestrine::platform
