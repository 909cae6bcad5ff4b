// sway takes one command text over its IPC and splits it itself, so the path
// is passed quoted; a path its quoting cannot carry is refused.
#include <string>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

class SwaySetter final : public WallpaperSetter {
  public:
    explicit SwaySetter(ProgramRunner& runner) : runner_(runner) {}
    const char* name() const override { return "sway"; }

    bool apply(const std::string& bitmapPath) override {
        for (unsigned char c : bitmapPath)
            if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) return false;
        // Re-running bg restarts the background client, which reloads the file.
        return runner_.run({"swaymsg", "output", "*", "bg", "\"" + bitmapPath + "\"", "stretch"})
            .ok();
    }

  private:
    ProgramRunner& runner_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeSwaySetter(ProgramRunner& runner) {
    return std::make_unique<SwaySetter>(runner);
}

}  // namespace kestrine::platform
