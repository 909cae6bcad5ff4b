// The preview's image view without widgets: where the picture goes for each scale mode
// and alignment, the checker-board background, and the stretch filters that draw a
// scaled picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrine::settings {

// Stored as "ScaleMode", "BitmapAlign", "StretchFilter" and "PreviewBackColor".
enum class PreviewScaleMode { ActualSize = 0, Stretch = 1, FreeScale = 2, Fit = 3 };
enum class PreviewAlign { TopLeft = 0, Center = 1, Tile = 2 };
enum class StretchFilter { Nearest = 0, Draft, Linear, Cosine, Spline, Lanczos, Mitchell };
enum class PreviewBackground { Normal = 0, Color = 1, Checker = 2 };

inline constexpr int kStretchFilterCount = 7;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
};

// The picture's rectangle in a view; with `tiled` copies of it repeat from there in
// both directions over the whole view.
struct PicturePlacement {
    PixelRect rect;
    bool tiled = false;

    bool operator==(const PicturePlacement&) const = default;
};
PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight,
                              PreviewScaleMode mode, PreviewAlign align, double scale);

// 8 x 8 squares, the top-left one grey 0xFFB0B0B0, the others alternating with white.
std::uint32_t CheckerPixel(int x, int y);
// Fills a buffer of 32-bit pixels; `stride` counts pixels.
void FillCheckerBoard(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride);

// 32-bit blue-green-red-alpha pixels; `stride` counts pixels.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// Draws the part `window` of the picture scaled to scaledWidth x scaledHeight into
// `dest` (window.width x window.height pixels). Only the window is computed, so a
// large scale costs what is shown. Pixels come out opaque.
void ScalePicture(const PixelView& source, int scaledWidth, int scaledHeight,
                  const PixelRect& window, StretchFilter filter, std::uint32_t* dest,
                  std::ptrdiff_t destStride);

// Averages factor x factor blocks (the last ones partial), for drawing a picture far
// smaller than it is without weighing every source pixel in the filter.
struct ReducedPicture {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    PixelView View() const { return {pixels.data(), width, height, width}; }
};
ReducedPicture BoxReduce(const PixelView& source, int factor);

}  // namespace kestrine::settings
