// The wallpaper backends and the text forms their helper programs take.
#pragma once

#include <memory>
#include <string>

#include "platform/wallpaper_setter.h"

namespace kestrine::platform {

// GSettings desktops differ only in schema, keys and whether the key holds a URI.
enum class GSettingsFlavour { Gnome, Cinnamon, Mate };

std::unique_ptr<WallpaperSetter> makeGSettingsSetter(ProgramRunner& runner,
                                                     GSettingsFlavour flavour);
std::unique_ptr<WallpaperSetter> makeXfceSetter(ProgramRunner& runner);
std::unique_ptr<WallpaperSetter> makePlasmaSetter(ProgramRunner& runner);
std::unique_ptr<WallpaperSetter> makeSwaySetter(ProgramRunner& runner);
std::unique_ptr<WallpaperSetter> makeX11RootSetter();

// Background clients the engine starts and owns, one an output, ended with it.
class OwnedBackgrounds : public WallpaperSetter {
  public:
    virtual void endBackgrounds() = 0;
};
// `program` is swaybg, or another program taking its options.
std::unique_ptr<OwnedBackgrounds> makeSwaybgSetter(const std::string& program = "swaybg");
// hyprpaper through hyprctl; while hyprpaper does not run, `fallback` (none:
// the change fails).
std::unique_ptr<WallpaperSetter> makeHyprpaperSetter(ProgramRunner& runner,
                                                     std::unique_ptr<OwnedBackgrounds> fallback);
// A desktop none of the backends can serve: every change fails, and the first
// says why on standard error.
std::unique_ptr<WallpaperSetter> makeUnservedSetter(std::string desktop, std::string reason);
// `primary`, and `fallback` whenever `primary` refuses a bitmap; named as `primary`.
std::unique_ptr<WallpaperSetter> makeFallbackSetter(std::unique_ptr<WallpaperSetter> primary,
                                                    std::unique_ptr<WallpaperSetter> fallback);

// Whether the session's Wayland compositor offers the global `interface`;
// `live` tells whether WAYLAND_DISPLAY named a compositor that accepted.
bool WaylandOffers(const char* interface, bool* live = nullptr);

// "file://" URI of an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string fileUri(const std::string& path);
// A GVariant text-format string literal.
std::string gvariantString(const std::string& text);
// A JavaScript string literal.
std::string scriptString(const std::string& text);

}  // namespace kestrine::platform
