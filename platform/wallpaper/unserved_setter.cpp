#include <cstdio>
#include <string>
#include <utility>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

class UnservedSetter final : public WallpaperSetter {
  public:
    UnservedSetter(std::string desktop, std::string reason)
        : desktop_(std::move(desktop)), reason_(std::move(reason)) {}
    const char* name() const override { return desktop_.c_str(); }
    std::string unserved() const override { return desktop_; }

    bool apply(const std::string&) override { return refuse(); }
    bool applyMonitors(const DesktopPictures&) override { return refuse(); }

  private:
    bool refuse() {
        if (!told_) std::fprintf(stderr, "kestrine: %s\n", reason_.c_str());
        told_ = true;
        return false;
    }

    std::string desktop_;
    std::string reason_;
    bool told_ = false;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeUnservedSetter(std::string desktop, std::string reason) {
    return std::make_unique<UnservedSetter>(std::move(desktop), std::move(reason));
}

}  // namespace kestrine::platform
