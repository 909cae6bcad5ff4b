// XFCE's desktop keeps one "last-image" property per screen, monitor and
// workspace; every one of them gets the bitmap. Like GSettings, an unchanged
// value is not reloaded, so it is cleared first.
#include <string>
#include <vector>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

const char* const kChannel = "xfce4-desktop";
const char* const kFallbackProperty = "/backdrop/screen0/monitor0/workspace0/last-image";

std::vector<std::string> imageProperties(const std::string& listing) {
    std::vector<std::string> found;
    const std::string suffix = "/last-image";
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        if (line.size() > suffix.size() && line.rfind("/backdrop/", 0) == 0 &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

class XfceSetter final : public WallpaperSetter {
  public:
    explicit XfceSetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "xfce"; }

    bool apply(const std::string& bitmapPath) override {
        ProgramResult listing = runner_.run({"xfconf-query", "-c", kChannel, "-l"});
        if (!listing.started) return false;
        std::vector<std::string> props = imageProperties(listing.output);
        if (props.empty()) {
            return runner_
                .run({"xfconf-query", "-c", kChannel, "-p", kFallbackProperty, "-n", "-t", "string",
                      "-s", bitmapPath})
                .ok();
        }
        bool ok = true;
        for (const std::string& prop : props) {
            ProgramResult current = runner_.run({"xfconf-query", "-c", kChannel, "-p", prop});
            if (current.ok() && current.output == bitmapPath + "\n")
                runner_.run({"xfconf-query", "-c", kChannel, "-p", prop, "-s", ""});
            ok = runner_.run({"xfconf-query", "-c", kChannel, "-p", prop, "-s", bitmapPath}).ok() &&
                 ok;
        }
        return ok;
    }

  private:
    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeXfceSetter(ProgramRunner& runner) {
    return std::make_unique<XfceSetter>(runner);
}

}  // namespace kestrine::platform
