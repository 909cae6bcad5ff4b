// Plasma sets wallpapers through a script evaluated by its shell over D-Bus.
// The path reaches the script only as an escaped string literal.
#include <string>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

class PlasmaSetter final : public WallpaperSetter {
  public:
    explicit PlasmaSetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "plasma"; }

    bool apply(const std::string& bitmapPath) override {
        // Writing the value it already holds does not reload it: clear, then set.
        std::string script =
            "var all = desktops();"
            "for (var i = 0; i < all.length; i++) {"
            " var d = all[i];"
            " d.wallpaperPlugin = \"org.kde.image\";"
            " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
            " d.writeConfig(\"Image\", \"\");"
            " d.writeConfig(\"Image\", " +
            scriptString(fileUri(bitmapPath)) +
            ");"
            " d.writeConfig(\"FillMode\", 0);"
            "}";
        return runner_
            .run({"dbus-send", "--session", "--type=method_call", "--print-reply",
                  "--dest=org.kde.plasmashell", "/PlasmaShell",
                  "org.kde.PlasmaShell.evaluateScript", "string:" + script})
            .ok();
    }

  private:
    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makePlasmaSetter(ProgramRunner& runner) {
    return std::make_unique<PlasmaSetter>(runner);
}

}  // namespace kestrine::platform
