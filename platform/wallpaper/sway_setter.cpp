// sway takes one command text over its IPC and splits it itself, then runs the
// file name through the shell's word expansion ($VAR, $(command), `command`,
// globs, backslashes). Quoting cannot stop that, so only names made of bytes
// that mean nothing there are sent: a file elsewhere is shown through a link
// of a plain name in the runtime folder, an output name sway would expand is
// refused; nothing is altered.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

class SwaySetter final : public WallpaperSetter {
  public:
    explicit SwaySetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "sway"; }

    bool apply(const std::string& bitmapPath) override {
        const std::optional<std::string> file = sendableFile(bitmapPath, 0);
        if (!file) return false;
        // Re-running bg restarts the background client, which reloads the file.
        return runner_.run({"swaymsg", "output", "*", "bg", "\"" + *file + "\"", "fill"}).ok();
    }

    // Each output its own file; output names are checked like the paths, so
    // no name can add a command of its own.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        std::vector<std::string> files;
        for (const MonitorPicture& m : pictures.monitors) {
            if (!sendable(m.name)) return false;
            std::optional<std::string> file = sendableFile(m.ownFile, files.size());
            if (!file || !writeOwnFile(pictures, m, canvases, error)) return false;
            files.push_back(std::move(*file));
        }
        bool ok = true;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const ProgramResult r =
                runner_.run({"swaymsg", "output", "\"" + pictures.monitors[i].name + "\"", "bg",
                             "\"" + files[i] + "\"", "fill"});
            ok = r.ok() && ok;
        }
        return ok;
    }

  private:
    // Letters, digits, UTF-8 sequences, spaces and a few marks.
    static bool plain(const std::string& text) {
        for (unsigned char c : text) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c >= 0x80;
            if (!letter &&
                std::string_view("/._-+,:@%= ").find(char(c)) == std::string_view::npos) {
                return false;
            }
        }
        return !text.empty();
    }

    static bool sendable(const std::string& text) {
        if (plain(text)) return true;
        std::fprintf(stderr, "kestrine: sway would expand the characters of \"%s\"; not sent\n",
                     text.c_str());
        return false;
    }

    // `path` itself when sway leaves it alone, else a link to it of a plain name
    // in the runtime folder, made anew (under a second name, then renamed over
    // the first) so that no moment has it point elsewhere.
    static std::optional<std::string> sendableFile(const std::string& path, std::size_t n) {
        if (plain(path)) return path;
        std::string link;
        try {
            link = RuntimeFolder() + "sway-bg-" + std::to_string(n) + ".bmp";
        } catch (const std::exception&) {
            return sendable(path) ? std::optional<std::string>(path) : std::nullopt;
        }
        if (!sendable(link)) return std::nullopt;
        const std::string next = link + ".new";
        ::unlink(next.c_str());
        if (::symlink(path.c_str(), next.c_str()) != 0 ||
            ::rename(next.c_str(), link.c_str()) != 0) {
            ::unlink(next.c_str());
            std::fprintf(stderr, "kestrine: no link to \"%s\" for sway in %s\n", path.c_str(),
                         link.c_str());
            return std::nullopt;
        }
        return link;
    }

    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeSwaySetter(ProgramRunner& runner) {
    return std::make_unique<SwaySetter>(runner);
}

}  // namespace kestrine::platform
