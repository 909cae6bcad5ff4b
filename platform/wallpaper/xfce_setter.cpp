// XFCE's desktop keeps one "last-image" property per screen, monitor and
// workspace; every one of them gets the bitmap, or with several monitors its
// monitor's bitmap. Like GSettings, an unchanged value is not reloaded, so it
// is cleared first.
#include <string>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

const char* const kChannel = "xfce4-desktop";
const char* const kFallbackProperty = "/backdrop/screen0/monitor0/workspace0/last-image";

// Picks the wanted property names out of a listing that holds one name per line; the other lines
// are dropped.
std::vector<std::string> imageProperties(const std::string& listing) {
    std::vector<std::string> found;
    const std::string suffix = "/last-image";
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        // The length test comes first because the subtraction in the last condition would wrap
        // around for a line shorter than the suffix.
        if (line.size() > suffix.size() && line.rfind("/backdrop/", 0) == 0 &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(line);
        // Steps over the newline; after a last line without one, start lies past the end and the
        // loop stops.
        start = end + 1;
    }
    return found;
}

// "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" → "HDMI-1".
std::string monitorOf(const std::string& prop) {
    const std::string key = "/monitor";
    std::size_t start = prop.find(key);
    if (start == std::string::npos) return {};
    start += key.size();
    std::size_t end = prop.find('/', start);
    // For the name above, "/monitor" is found at 17, so start is 25, the next slash is at 31 and
    // six characters are taken.
    return prop.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class XfceSetter final : public WallpaperSetter {
  public:
    explicit XfceSetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "xfce"; }

    bool apply(const std::string& bitmapPath) override {
        ProgramResult listing = runner_.run({"xfconf-query", "-c", kChannel, "-l"});
        // Only a failed launch ends the call here; a listing without usable lines leads to the
        // fallback property instead.
        if (!listing.started) return false;
        std::vector<std::string> props = imageProperties(listing.output);
        if (props.empty()) {
            // Nothing is there to be set yet, so -n creates the property, which needs its type
            // given as well.
            return runner_
                .run({"xfconf-query", "-c", kChannel, "-p", kFallbackProperty, "-n", "-t", "string",
                      "-s", bitmapPath})
                .ok();
        }
        bool ok = true;
        // The call stands left of && so that a failure on one property does not keep the remaining
        // ones from being set.
        for (const std::string& prop : props) ok = setProperty(prop, bitmapPath) && ok;
        return ok;
    }

    // Each monitor's properties get its own file; a monitor the desktop has
    // none for yet gets one for its first workspace, and a property of a
    // monitor that is not there the primary's file.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        // Every file is written before the first property changes, so a failed write leaves the
        // desktop's settings as they were.
        for (const MonitorPicture& m : pictures.monitors) {
            if (!writeOwnFile(pictures, m, canvases, error)) return false;
        }
        ProgramResult listing = runner_.run({"xfconf-query", "-c", kChannel, "-l"});
        if (!listing.started) return false;
        std::vector<std::string> props = imageProperties(listing.output);
        bool ok = true;
        // Marks the monitors that some listed property names; the last loop creates a property for
        // the others.
        std::vector<bool> covered(pictures.monitors.size(), false);
        for (const std::string& prop : props) {
            // Stays 0 when no name matches, which gives the property the file of the first monitor
            // in the list.
            std::size_t shown = 0;
            for (std::size_t i = 0; i < pictures.monitors.size(); ++i) {
                if (monitorOf(prop) == pictures.monitors[i].name) {
                    shown = i;
                    covered[i] = true;
                }
            }
            ok = setProperty(prop, pictures.monitors[shown].ownFile) && ok;
        }
        // With an empty listing nothing is covered, so each monitor gets its property created
        // here.
        for (std::size_t i = 0; i < pictures.monitors.size(); ++i) {
            if (covered[i]) continue;
            const std::string prop =
                "/backdrop/screen0/monitor" + pictures.monitors[i].name + "/workspace0/last-image";
            ok = runner_
                     .run({"xfconf-query", "-c", kChannel, "-p", prop, "-n", "-t", "string", "-s",
                           pictures.monitors[i].ownFile})
                     .ok() &&
                 ok;
        }
        return ok;
    }

  private:
    bool setProperty(const std::string& prop, const std::string& bitmapPath) {
        ProgramResult current = runner_.run({"xfconf-query", "-c", kChannel, "-p", prop});
        // The query's output ends in a newline, so the path is compared with one added. Only an
        // equal value needs clearing; a different path already counts as a change.
        if (current.ok() && current.output == bitmapPath + "\n") {
            // The result is ignored, as the write that follows decides whether the property was
            // set.
            runner_.run({"xfconf-query", "-c", kChannel, "-p", prop, "-s", ""});
        }
        return runner_.run({"xfconf-query", "-c", kChannel, "-p", prop, "-s", bitmapPath}).ok();
    }

    // Held by reference, so the runner must outlive the setter.
    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeXfceSetter(ProgramRunner& runner) {
    return std::make_unique<XfceSetter>(runner);
}

}  // namespace kestrine::platform
