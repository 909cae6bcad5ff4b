// Where a picture goes on a canvas for each placement mode: arithmetic on sizes
// and rectangles only.
#pragma once

#include <cstdint>
#include <optional>

namespace rastrel {

enum class ViewType : std::int32_t {
    ViewCenter = 0,
    ViewStretch = 1,
    ViewTile = 2,
    ViewSmartTile = 3,
    ViewScaleWidth = 4,
    ViewScaleHeight = 5,
    ViewBestScale = 6,
};

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return std::int64_t{right} - left; }
    std::int64_t height() const { return std::int64_t{bottom} - top; }
    bool operator==(const Rect&) const = default;
};

// Integer division truncating toward zero; rounding to nearest with halves to
// the even neighbour; truncation toward zero.
inline std::int64_t Div(std::int64_t a, std::int64_t b) {
    return a / b;
}
std::int64_t Nearest(double v);
std::int64_t Trunc(double v);

// The mode for a picture: the small one when it is smaller than the area in
// both directions, else the large one, reduced modulo 7 with the sign of the
// dividend. nullopt for a negative remainder, which is no mode.
std::optional<ViewType> ChooseViewType(std::int64_t picW, std::int64_t picH, std::int64_t areaW,
                                       std::int64_t areaH, std::int32_t largeViewType,
                                       std::int32_t smallViewType);

// The two users differ in their fill rules and in how they stretch.
enum class PlacementStyle : std::uint8_t { Wallpaper, Thumbnail };

// What to paint: optionally fill the canvas with the background, then copy the
// picture (resampled to copyW x copyH if `resample`, else at its own size) at
// (x + i * copyW, y + j * copyH) for i < cols, j < rows, clipped at the canvas.
struct Placement {
    bool fill = false;
    bool resample = false;
    // Thumbnail stretch: the canvas itself becomes the resampled 24-bit picture.
    bool replaceCanvas = false;
    std::int64_t copyW = 0, copyH = 0;
    std::int64_t x = 0, y = 0;
    std::int64_t cols = 0, rows = 0;
    bool operator==(const Placement&) const = default;
};

// `useWorkArea` is the wallpaper's task-bar option (its fill rules depend on
// it). An empty picture gives the background alone in every mode.
Placement PlanPlacement(ViewType mode, std::int64_t picW, std::int64_t picH, const Rect& area,
                        bool useWorkArea, PlacementStyle style);

}  // namespace rastrel
