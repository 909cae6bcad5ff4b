/*
 * Turns a picture size, an area and a mode into a paint plan without touching pixels.
 * ChooseViewType picks the mode from the two sizes, and PlanPlacement then works out the copy
 * size, the first position and the number of copies. Positions include the area's own left and
 * top, so they are canvas coordinates, and they may be negative when a copy is larger than the
 * area.
 */
#include "place/placement.h"

#include <algorithm>
#include <cmath>

namespace rastrel {

// nearbyint follows the current rounding mode; halves go to the even neighbour only in the default
// one, where 2.5 gives 2 and 3.5 gives 4.
std::int64_t Nearest(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}
std::int64_t Trunc(double v) {
    return static_cast<std::int64_t>(std::trunc(v));
}

std::optional<ViewType> ChooseViewType(std::int64_t picW, std::int64_t picH, std::int64_t areaW,
                                       std::int64_t areaH, std::int32_t largeViewType,
                                       std::int32_t smallViewType) {
    // A picture equal to the area in even one direction takes the large mode.
    const std::int32_t chosen = (picW < areaW && picH < areaH) ? smallViewType : largeViewType;
    // The remainder keeps the dividend's sign: 9 gives 2, -7 gives 0 and so a valid mode, -1 gives
    // -1 and no mode.
    const std::int32_t mode = chosen % 7;
    if (mode < 0) return std::nullopt;
    return static_cast<ViewType>(mode);
}

namespace {

// Resampled to newW x newH and centred in the area.
Placement Centred(std::int64_t newW, std::int64_t newH, const Rect& area) {
    Placement p;
    p.fill = true;
    p.resample = true;
    p.copyW = newW;
    p.copyH = newH;
    // Negative when the picture overhangs; division truncates toward zero, so 103 in an area of
    // 100 starts at -1, not -2.
    p.x = area.left + Div(area.width() - newW, 2);
    p.y = area.top + Div(area.height() - newH, 2);
    // A very thin picture can round to a side of 0; then no copy is painted and the background
    // remains.
    p.cols = p.rows = (newW > 0 && newH > 0) ? 1 : 0;
    return p;
}

}  // namespace

Placement PlanPlacement(ViewType mode, std::int64_t picW, std::int64_t picH, const Rect& area,
                        bool useWorkArea, PlacementStyle style) {
    const bool thumbnail = style == PlacementStyle::Thumbnail;
    const std::int64_t areaW = area.width(), areaH = area.height();
    Placement p;
    // Also guards the divisions by picture size below.
    if (picW <= 0 || picH <= 0 || areaW <= 0 || areaH <= 0) {
        p.fill = true;
        return p;
    }
    switch (mode) {
        case ViewType::ViewCenter:
            p.fill = true;
            p.copyW = picW;
            p.copyH = picH;
            p.x = area.left + Div(areaW - picW, 2);
            p.y = area.top + Div(areaH - picH, 2);
            p.cols = p.rows = 1;
            return p;
        case ViewType::ViewStretch:
            p.fill = !thumbnail && useWorkArea;
            p.resample = true;
            p.replaceCanvas = thumbnail;
            p.copyW = areaW;
            p.copyH = areaH;
            p.x = area.left;
            p.y = area.top;
            p.cols = p.rows = 1;
            return p;
        case ViewType::ViewTile:
            // One more copy than fits, so the copies run past the area's far
            // edges; only the canvas border cuts them.
            p.fill = !thumbnail && useWorkArea;
            p.copyW = picW;
            p.copyH = picH;
            p.x = area.left;
            p.y = area.top;
            // An area of 1000 with a picture of 300 gives 3 + 1 copies, reaching 1200; with 400,
            // 2.5 rounds to 2 and three copies also reach 1200.
            p.cols = Nearest(double(areaW) / double(picW)) + 1;
            p.rows = Nearest(double(areaH) / double(picH)) + 1;
            return p;
        case ViewType::ViewSmartTile: {
            // A picture as wide or as tall as the area fits once in that direction.
            const std::int64_t kx = std::max<std::int64_t>(1, Trunc(double(areaW) / double(picW)));
            const std::int64_t ky = std::max<std::int64_t>(1, Trunc(double(areaH) / double(picH)));
            p.fill = true;
            p.resample = true;
            // The copies are stretched to share the area: 1000 over a picture of 300 gives kx 3,
            // copies of 333 and 3 columns. The leftover pixel at the far edge shows the
            // background, hence the fill. kx never exceeds areaW, so the copy size stays at least
            // 1.
            p.copyW = Div(areaW, kx);
            p.copyH = Div(areaH, ky);
            p.x = area.left;
            p.y = area.top;
            p.cols = Trunc(double(areaW) / double(p.copyW));
            p.rows = Trunc(double(areaH) / double(p.copyH));
            return p;
        }
        case ViewType::ViewScaleWidth:
        case ViewType::ViewScaleHeight: {
            // The other direction may overhang: 400 x 300 scaled to the width of an 800 x 500 area
            // becomes 800 x 600, starting 50 above it.
            const double s = mode == ViewType::ViewScaleWidth ? double(areaW) / double(picW)
                                                              : double(areaH) / double(picH);
            return Centred(Nearest(double(picW) * s), Nearest(double(picH) * s), area);
        }
        case ViewType::ViewBestScale: {
            // The ratios are compared and used in single precision, which can tip a product close
            // to a half the other way than double would. For 400 x 300 in 800 x 500 the smaller
            // ratio, about 1.667, gives 667 x 500.
            const float sh = static_cast<float>(double(areaH) / double(picH));
            const float sw = static_cast<float>(double(areaW) / double(picW));
            const double s = std::min(sh, sw);
            return Centred(Nearest(double(picW) * s), Nearest(double(picH) * s), area);
        }
    }
    // A value outside the seven modes leaves zero copies, so only the background is painted.
    p.fill = true;
    return p;
}

}  // namespace rastrel
