// The bitmaps a desktop of several monitors needs beyond the canvases the
// image library wrote: a monitor's own cut of a spanned canvas, the monitors
// put together as one picture of their bounding box, and the root window's
// picture. Each canvas file is read once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/wallpaper/bmp_pixels.h"
#include "platform/wallpaper_setter.h"

namespace kestrine::platform {

class CanvasFiles {
  public:
    // Null, with `error` set, when the file cannot be read as a bitmap.
    const BmpPixels* get(const std::string& path, std::string& error);

  private:
    std::map<std::string, BmpPixels> read_;
};

// Every monitor's part of its canvas, placed as the monitors lie relative to
// (originX, originY), on a black picture of the given size. Where monitors
// overlap, the primary's picture is the one seen.
std::optional<BmpPixels> composeMonitors(const DesktopPictures& pictures, uint32_t width,
                                         uint32_t height, int32_t originX, int32_t originY,
                                         CanvasFiles& canvases, std::string& error);

// A plain 32-bit BMP, written to a temporary file and renamed over `path`.
bool writeBmpFile(const std::string& path, const BmpPixels& pixels, std::string& error);

// An 8-bit RGB PNG, quickly compressed, for desktops that read no BMP;
// written to a temporary file and renamed over `path`.
bool writePngFile(const std::string& path, const BmpPixels& pixels, std::string& error);

// Writes the monitor's own file unless its canvas already is it.
bool writeOwnFile(const DesktopPictures& pictures, const MonitorPicture& monitor,
                  CanvasFiles& canvases, std::string& error);

// Writes the spanned file unless a canvas already is it.
bool writeSpannedFile(const DesktopPictures& pictures, CanvasFiles& canvases, std::string& error);

}  // namespace kestrine::platform
