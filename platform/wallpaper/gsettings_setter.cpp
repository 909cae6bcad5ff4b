// GNOME and its relatives keep the wallpaper in GSettings. The shell does not
// reload a key set to the value it already holds, and keeps the picture it
// loaded from a file: after a monitor change GNOME Shell went on showing the
// old picture for a new one under the same name, even with the key cleared
// first. So a new picture under the name shown is given to the desktop under
// a second name beside it, a hard link; where no link can be made the value is
// cleared and set again. Several monitors get one picture of them all, spanned.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

struct Flavour {
    const char* backendName;
    const char* schema;
    std::vector<const char*> pictureKeys;  // the first one is the one read back
    bool keyHoldsUri;
};

Flavour flavourOf(GSettingsFlavour f) {
    switch (f) {
        case GSettingsFlavour::Cinnamon:
            return {"cinnamon", "org.cinnamon.desktop.background", {"picture-uri"}, true};
        case GSettingsFlavour::Mate:
            return {"mate", "org.mate.background", {"picture-filename"}, false};
        case GSettingsFlavour::Gnome:
            break;
    }
    return {"gnome", "org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}, true};
}

bool hasLine(const std::string& text, const std::string& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, line) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The hidden name beside `path`: no sweep of the bitmaps' folder takes it.
std::string twinOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name);
}

// `twin` names what `path` holds now; false when no link can be made there.
bool linkTwin(const std::string& path, const std::string& twin) {
    if (unlink(twin.c_str()) != 0 && errno != ENOENT) return false;
    return link(path.c_str(), twin.c_str()) == 0;
}

class GSettingsSetter final : public WallpaperSetter {
  public:
    GSettingsSetter(ProgramRunner& runner, GSettingsFlavour flavour)
        : runner_(runner), flavour_(flavourOf(flavour)) {}

    const char* name() const override { return flavour_.backendName; }

    bool apply(const std::string& bitmapPath) override { return set(bitmapPath, "'stretched'"); }

    // One picture of the monitors' bounding box, which "spanned" lays across them.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        if (!writeSpannedFile(pictures, canvases, error)) return false;
        return set(pictures.spannedFile, "'spanned'");
    }

  private:
    bool set(const std::string& bitmapPath, const char* pictureOptions) {
        ProgramResult keys = runner_.run({"gsettings", "list-keys", flavour_.schema});
        if (!keys.ok()) return false;
        std::vector<std::string> present;
        for (const char* key : flavour_.pictureKeys) {
            if (hasLine(keys.output, key)) present.emplace_back(key);
        }
        if (present.empty()) return false;

        ProgramResult current = runner_.run({"gsettings", "get", flavour_.schema, present[0]});
        auto valueOf = [&](const std::string& path) {
            return flavour_.keyHoldsUri ? fileUri(path) : path;
        };
        std::string value = valueOf(bitmapPath);
        bool unchanged = current.ok() && current.output.find(value) != std::string::npos;
        const bool twin = unchanged && linkTwin(bitmapPath, twinOf(bitmapPath));
        if (twin) {
            value = valueOf(twinOf(bitmapPath));
            unchanged = false;
        }
        const std::string literal = gvariantString(value);
        if (hasLine(keys.output, "picture-options")) {
            runner_.run({"gsettings", "set", flavour_.schema, "picture-options", pictureOptions});
        }
        bool ok = true;
        for (const std::string& key : present) {
            if (unchanged) runner_.run({"gsettings", "set", flavour_.schema, key, "''"});
            ok = runner_.run({"gsettings", "set", flavour_.schema, key, literal}).ok() && ok;
        }
        // The twin of a picture shown before is no longer anyone's.
        if (ok && !twin) unlink(twinOf(bitmapPath).c_str());
        return ok;
    }

    ProgramRunner& runner_;
    Flavour flavour_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeGSettingsSetter(ProgramRunner& runner,
                                                     GSettingsFlavour flavour) {
    return std::make_unique<GSettingsSetter>(runner, flavour);
}

}  // namespace kestrine::platform
