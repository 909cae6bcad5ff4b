// Hyprland's wallpaper is hyprpaper's, told through `hyprctl hyprpaper`:
// `preload FILE`, then `wallpaper "NAME,FILE"` for each monitor, then `unload`
// of what is no longer shown. hyprpaper reads PNG and JPEG, not BMP, and keeps
// what it loaded by path, so every change gets files of a new name.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

enum class Answer { Ok, NotRunning, Unknown, Refused };

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// What hyprctl prints for each, by hyprpaper's version: "ok"; "Couldn't
// connect to …/.hyprpaper.sock. (3)" or "error: can't send: failed to connect
// to hyprpaper (is it running?)"; "error: Unknown hyprpaper request" from
// those without preload and unload.
Answer answerOf(const ProgramResult& r) {
    const std::string text = trimmed(r.output);
    if (!r.started || text.find("onnect") != std::string::npos) return Answer::NotRunning;
    if (r.exitCode == 0 && text == "ok") return Answer::Ok;
    if (text.find("nknown") != std::string::npos) return Answer::Unknown;
    return Answer::Refused;
}

// hyprctl sends its words joined by spaces and hyprpaper splits the monitor
// from the path at the first comma and trims them: such names are refused.
bool sendable(const std::string& text, bool monitor) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || (monitor && c == ',')) return false;
    }
    return true;
}

class HyprpaperSetter final : public WallpaperSetter {
  public:
    HyprpaperSetter(ProgramRunner& runner, std::unique_ptr<OwnedBackgrounds> fallback)
        : runner_(runner), fallback_(std::move(fallback)) {}
    const char* name() const override { return "hyprland"; }

    bool apply(const std::string& bitmapPath) override {
        DesktopPictures all;
        MonitorPicture m;
        m.canvas = bitmapPath;
        m.ownFile = bitmapPath;
        all.monitors = {m};
        return show(all, false);
    }

    bool applyMonitors(const DesktopPictures& pictures) override { return show(pictures, true); }

  private:
    bool show(const DesktopPictures& pictures, bool perMonitor) {
        std::string error;
        CanvasFiles canvases;
        std::vector<std::string> files;
        ++serial_;
        for (const MonitorPicture& m : pictures.monitors) {
            if (perMonitor && !sendable(m.name, true)) {
                std::fprintf(stderr,
                             "kestrine: the monitor name \"%s\" cannot be sent to hyprpaper\n",
                             m.name.c_str());
                return false;
            }
            DesktopPictures alone = pictures;
            alone.monitors = {m};
            const BmpPixels* canvas = canvases.get(m.canvas, error);
            std::optional<BmpPixels> cut;
            if (canvas && m.canvas == m.ownFile) {
                cut = *canvas;
            } else if (canvas) {
                cut =
                    composeMonitors(alone, uint32_t(m.bounds.width()), uint32_t(m.bounds.height()),
                                    m.bounds.left, m.bounds.top, canvases, error);
            }
            const std::string file = pngName(m.ownFile);
            if (!sendable(file, false) || !cut || !writePngFile(file, *cut, error)) {
                std::fprintf(stderr, "kestrine: %s: %s\n", file.c_str(),
                             error.empty() ? "cannot be sent to hyprpaper" : error.c_str());
                removeFiles(files);
                return false;
            }
            files.push_back(file);
        }

        bool ok = true;
        std::vector<std::string> loaded;
        for (const std::string& file : files) {
            if (!preloads_) break;
            const Answer a = ask({"preload", file});
            if (a == Answer::Unknown) {
                // Newer hyprpaper loads what "wallpaper" names by itself.
                preloads_ = false;
                break;
            }
            if (a == Answer::NotRunning) {
                removeFiles(files);
                return showOwned(pictures, perMonitor);
            }
            if (a != Answer::Ok) {
                ok = false;
                break;
            }
            loaded.push_back(file);
        }
        for (std::size_t k = 0; ok && k < files.size(); ++k) {
            const std::string monitor = perMonitor ? pictures.monitors[k].name : "";
            const Answer a = ask({"wallpaper", monitor + "," + files[k]});
            if (a == Answer::NotRunning && k == 0 && loaded.empty()) {
                removeFiles(files);
                return showOwned(pictures, perMonitor);
            }
            ok = a == Answer::Ok;
        }
        if (!ok) {
            for (const std::string& file : loaded) ask({"unload", file});
            removeFiles(files);
            return false;
        }
        if (fallback_) fallback_->endBackgrounds();
        if (shown_.empty()) shown_ = earlierRuns(pictures.primary().ownFile);
        const std::set<std::string> now(files.begin(), files.end());
        for (const std::string& old : shown_) {
            if (now.count(old)) continue;
            if (preloads_) ask({"unload", old});
            unlink(old.c_str());
        }
        shown_ = files;
        return true;
    }

    bool showOwned(const DesktopPictures& pictures, bool perMonitor) {
        if (!fallback_) {
            std::fprintf(stderr,
                         "kestrine: hyprpaper is not running, and nothing else can "
                         "draw the wallpaper here\n");
            return false;
        }
        if (!toldOwned_) {
            std::fprintf(stderr,
                         "kestrine: hyprpaper is not running; swaybg draws the wallpaper\n");
            toldOwned_ = true;
        }
        return perMonitor ? fallback_->applyMonitors(pictures)
                          : fallback_->apply(pictures.primary().canvas);
    }

    Answer ask(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"hyprctl", "hyprpaper"};
        argv.insert(argv.end(), words.begin(), words.end());
        return answerOf(runner_.run(argv));
    }

    std::string pngName(const std::string& bitmap) const {
        std::string stem = bitmap;
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".bmp") == 0) {
            stem.resize(stem.size() - 4);
        }
        return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(serial_) + ".png";
    }

    // The files an engine that ran before left beside `bitmap`: "<stem>-PID-N.png"
    // of another PID.
    static std::vector<std::string> earlierRuns(const std::string& bitmap) {
        std::vector<std::string> found;
        const std::size_t slash = bitmap.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : bitmap.substr(0, slash);
        std::string stem = bitmap.substr(slash == std::string::npos ? 0 : slash + 1);
        stem = stem.substr(0, stem.find_first_of(".-"));
        DIR* dir = opendir(folder.c_str());
        if (!dir) return found;
        const std::string own = "-" + std::to_string(getpid()) + "-";
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind(stem + "-", 0) != 0 || name.size() < 4 ||
                name.compare(name.size() - 4, 4, ".png") != 0) {
                continue;
            }
            const std::string numbers = name.substr(0, name.size() - 4);
            const std::size_t last = numbers.rfind('-');
            const std::size_t before = last == 0 ? std::string::npos : numbers.rfind('-', last - 1);
            auto digits = [](const std::string& t) {
                return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
            };
            if (before == std::string::npos || !digits(numbers.substr(last + 1)) ||
                !digits(numbers.substr(before + 1, last - before - 1)) ||
                numbers.compare(before, own.size(), own) == 0) {
                continue;
            }
            found.push_back(folder);
            found.back() += '/';
            found.back() += name;
        }
        closedir(dir);
        return found;
    }

    static void removeFiles(const std::vector<std::string>& files) {
        for (const std::string& f : files) unlink(f.c_str());
    }

    ProgramRunner& runner_;
    std::unique_ptr<OwnedBackgrounds> fallback_;
    std::vector<std::string> shown_;
    unsigned serial_ = 0;
    bool preloads_ = true;
    bool toldOwned_ = false;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeHyprpaperSetter(ProgramRunner& runner,
                                                     std::unique_ptr<OwnedBackgrounds> fallback) {
    return std::make_unique<HyprpaperSetter>(runner, std::move(fallback));
}

}  // namespace kestrine::platform
