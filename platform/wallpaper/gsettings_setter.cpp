// GNOME and its relatives keep the wallpaper in GSettings. The shell does not
// reload a key set to the value it already holds, so an unchanged value is
// first cleared. Several monitors get one picture of them all, spanned.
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
        std::string value = flavour_.keyHoldsUri ? fileUri(bitmapPath) : bitmapPath;
        std::string literal = gvariantString(value);

        std::vector<std::string> present;
        for (const char* key : flavour_.pictureKeys)
            if (hasLine(keys.output, key)) present.emplace_back(key);
        if (present.empty()) return false;

        ProgramResult current = runner_.run({"gsettings", "get", flavour_.schema, present[0]});
        bool unchanged = current.ok() && current.output.find(value) != std::string::npos;
        if (hasLine(keys.output, "picture-options"))
            runner_.run({"gsettings", "set", flavour_.schema, "picture-options", pictureOptions});
        bool ok = true;
        for (const std::string& key : present) {
            if (unchanged) runner_.run({"gsettings", "set", flavour_.schema, key, "''"});
            ok = runner_.run({"gsettings", "set", flavour_.schema, key, literal}).ok() && ok;
        }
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
