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
        return evaluate(
            "var all = desktops();"
            "for (var i = 0; i < all.length; i++) {"
            " var d = all[i];"
            " var image = " +
            scriptString(fileUri(bitmapPath)) + ";" + kSetImage + "}");
    }

    // Each screen's desktop gets the file of the monitor with its geometry;
    // one on no screen, or on a screen no monitor matches, the primary's.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        std::string shown = "var shown = [";
        for (const MonitorPicture& m : pictures.monitors) {
            if (!writeOwnFile(pictures, m, canvases, error)) return false;
            const MonitorRect& b = m.bounds;
            shown += "{x: " + std::to_string(b.left) + ", y: " + std::to_string(b.top) +
                     ", w: " + std::to_string(b.width()) + ", h: " + std::to_string(b.height()) +
                     ", image: " + scriptString(fileUri(m.ownFile)) + "},";
        }
        shown += "];";
        return evaluate(shown +
                        "var all = desktops();"
                        "for (var i = 0; i < all.length; i++) {"
                        " var d = all[i];"
                        " var image = shown[0].image;"
                        " if (d.screen >= 0) {"
                        "  var g = screenGeometry(d.screen);"
                        "  for (var j = 0; j < shown.length; j++)"
                        "   if (shown[j].x == g.x && shown[j].y == g.y &&"
                        " shown[j].w == g.width && shown[j].h == g.height) image = shown[j].image;"
                        " }" +
                        kSetImage + "}");
    }

  private:
    // Writing the value it already holds does not reload it: clear, then set.
    static constexpr const char* kSetImage =
        " d.wallpaperPlugin = \"org.kde.image\";"
        " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
        " d.writeConfig(\"Image\", \"\");"
        " d.writeConfig(\"Image\", image);"
        " d.writeConfig(\"FillMode\", 0);";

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
