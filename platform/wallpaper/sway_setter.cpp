// sway takes one command text over its IPC and splits it itself, then runs the
// file name through the shell's word expansion ($VAR, $(command), `command`,
// globs, backslashes). Quoting cannot stop that, so only names made of bytes
// that mean nothing there are sent; any other is refused, never altered.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

class SwaySetter final : public WallpaperSetter {
  public:
    explicit SwaySetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "sway"; }

    bool apply(const std::string& bitmapPath) override {
        if (!sendable(bitmapPath)) return false;
        // Re-running bg restarts the background client, which reloads the file.
        return runner_.run({"swaymsg", "output", "*", "bg", "\"" + bitmapPath + "\"", "fill"}).ok();
    }

    // Each output its own file; output names are checked like the paths, so
    // no name can add a command of its own.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        for (const MonitorPicture& m : pictures.monitors) {
            if (!sendable(m.name) || !sendable(m.ownFile) ||
                !writeOwnFile(pictures, m, canvases, error)) {
                return false;
            }
        }
        bool ok = true;
        for (const MonitorPicture& m : pictures.monitors) {
            const ProgramResult r = runner_.run(
                {"swaymsg", "output", "\"" + m.name + "\"", "bg", "\"" + m.ownFile + "\"", "fill"});
            ok = r.ok() && ok;
        }
        return ok;
    }

  private:
    // Letters, digits, UTF-8 sequences, spaces and a few marks.
    static bool sendable(const std::string& text) {
        for (unsigned char c : text) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c >= 0x80;
            if (!plain && std::string_view("/._-+,:@%= ").find(char(c)) == std::string_view::npos) {
                std::fprintf(stderr,
                             "kestrine: sway would expand the characters of \"%s\"; not sent\n",
                             text.c_str());
                return false;
            }
        }
        return !text.empty();
    }

    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeSwaySetter(ProgramRunner& runner) {
    return std::make_unique<SwaySetter>(runner);
}

}  // namespace kestrine::platform
