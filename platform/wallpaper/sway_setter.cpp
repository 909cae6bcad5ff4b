// sway takes one command text over its IPC and splits it itself, so the path
// is passed quoted; a path its quoting cannot carry is refused.
#include <string>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

class SwaySetter final : public WallpaperSetter {
  public:
    explicit SwaySetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "sway"; }

    bool apply(const std::string& bitmapPath) override {
        if (!quotable(bitmapPath)) return false;
        // Re-running bg restarts the background client, which reloads the file.
        return runner_.run({"swaymsg", "output", "*", "bg", "\"" + bitmapPath + "\"", "stretch"})
            .ok();
    }

    // Each output its own file; output names are quoted like the paths, so
    // no name can add a command of its own.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        for (const MonitorPicture& m : pictures.monitors) {
            if (!quotable(m.name) || m.name.empty() || !quotable(m.ownFile) ||
                !writeOwnFile(pictures, m, canvases, error)) {
                return false;
            }
        }
        bool ok = true;
        for (const MonitorPicture& m : pictures.monitors) {
            const ProgramResult r = runner_.run({"swaymsg", "output", "\"" + m.name + "\"", "bg",
                                                 "\"" + m.ownFile + "\"", "stretch"});
            ok = r.ok() && ok;
        }
        return ok;
    }

  private:
    static bool quotable(const std::string& text) {
        for (unsigned char c : text) {
            if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) return false;
        }
        return true;
    }

    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeSwaySetter(ProgramRunner& runner) {
    return std::make_unique<SwaySetter>(runner);
}

}  // namespace kestrine::platform
