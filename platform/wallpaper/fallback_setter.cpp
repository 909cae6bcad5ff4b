// A desktop named in the environment may not be running (KDE named but no
// Plasma shell, an XFCE session without its desktop): its helper then fails,
// and the root window still shows the picture.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

class FallbackSetter final : public WallpaperSetter {
  public:
    FallbackSetter(std::unique_ptr<WallpaperSetter> primary,
                   std::unique_ptr<WallpaperSetter> fallback)
        : primary_(std::move(primary)), fallback_(std::move(fallback)) {}
    const char* name() const override { return primary_->name(); }

    bool apply(const std::string& bitmapPath) override {
        if (primary_->apply(bitmapPath)) return true;
        bool shown = fallback_->apply(bitmapPath);
        std::fprintf(stderr, "kestrine: the %s desktop did not take the wallpaper; %s\n",
                     primary_->name(),
                     shown ? "it is shown on the X11 root window instead"
                           : "the X11 root window did not take it either");
        return shown;
    }

    bool applyMonitors(const DesktopPictures& pictures) override {
        if (primary_->applyMonitors(pictures)) return true;
        bool shown = fallback_->applyMonitors(pictures);
        std::fprintf(stderr, "kestrine: the %s desktop did not take the wallpapers; %s\n",
                     primary_->name(),
                     shown ? "they are shown on the X11 root window instead"
                           : "the X11 root window did not take them either");
        return shown;
    }

  private:
    std::unique_ptr<WallpaperSetter> primary_;
    std::unique_ptr<WallpaperSetter> fallback_;
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeFallbackSetter(std::unique_ptr<WallpaperSetter> primary,
                                                    std::unique_ptr<WallpaperSetter> fallback) {
    return std::make_unique<FallbackSetter>(std::move(primary), std::move(fallback));
}

}  // namespace kestrine::platform
