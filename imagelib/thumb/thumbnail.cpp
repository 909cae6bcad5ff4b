/*
 * Turns a picture into a thumbnail, either stretched to the exact size or placed on a canvas by a
 * chosen view mode. Placing picks the mode, plans the placement and then paints it. When the
 * picture comes from a file, the same plan is offered to the loader through a callback, so the
 * canvas can fill while rows are decoded. If that does not start, the decoded picture takes the
 * ordinary placing path, so both plans must stay alike.
 */
#include "thumb/thumbnail.h"

#include <string>

#include "api/load.h"
#include "convert/paint.h"
#include "convert/placement_rows.h"
#include "core/errors.h"
#include "place/placement.h"
#include "resample/resample.h"

namespace rastrel {
namespace {

// Runs before the casts to unsigned, where -1 would become 4294967295. Zero passes.
void CheckSize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw Error("EInvalidArgument", "Thumbnail size " + std::to_string(width) + " x " +
                                            std::to_string(height) + " is negative");
    }
}

}  // namespace

Bitmap StretchThumbnail(const Bitmap& picture, std::int32_t width, std::int32_t height,
                        std::int32_t filter) {
    CheckSize(width, height);
    const auto f = FilterFromArgument(filter);
    if (!f) {
        // The message names only the low byte, so an argument of 265 is reported as 9 and -1 as
        // 255.
        throw Error("EInvalidArgument",
                    "Unknown resampling filter " + std::to_string(filter & 0xFF));
    }
    return ResizeBitmapTo(picture, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height), *f);
}

namespace {

Bitmap Place(Bitmap picture, std::int32_t width, std::int32_t height, std::int32_t largeViewType,
             std::int32_t smallViewType, std::int32_t filter, std::int32_t backColor) {
    CheckSize(width, height);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::optional<ViewType> mode = ChooseViewType(picture.width(), picture.height(), width,
                                                        height, largeViewType, smallViewType);
    // Without a mode, neither `filter` nor `backColor` has any effect.
    if (!mode) return NewCanvas(w, h);
    // Planned in a step of its own, because the return below moves `picture` away and its size
    // must be read first.
    const Placement placement =
        PlanPlacement(*mode, picture.width(), picture.height(), Rect{0, 0, width, height}, false,
                      PlacementStyle::Thumbnail);
    return PaintPlacement(w, h, std::move(picture), placement, filter, backColor);
}

}  // namespace

Bitmap PlaceThumbnail(Bitmap picture, std::int32_t width, std::int32_t height,
                      std::int32_t largeViewType, std::int32_t smallViewType, std::int32_t filter,
                      std::int32_t backColor) {
    return Place(std::move(picture), width, height, largeViewType, smallViewType, filter,
                 backColor);
}

std::optional<Bitmap> LoadThumbnail(const std::string& fileName, std::int32_t width,
                                    std::int32_t height, std::int32_t largeViewType,
                                    std::int32_t smallViewType, std::int32_t filter,
                                    std::int32_t backColor) {
    // The picture is still decoded whole at its full size; where its placement
    // uses each row once, the rows go onto the thumbnail as they come.
    PlacementRows rows(
        [&](std::uint32_t picW, std::uint32_t picH) -> std::optional<PlannedCanvas> {
            // A negative size only declines the early plan here; `Place` raises the error later,
            // so a missing reader or an empty picture is answered first.
            if (width < 0 || height < 0) return std::nullopt;
            const auto mode =
                ChooseViewType(picW, picH, width, height, largeViewType, smallViewType);
            if (!mode) return std::nullopt;
            return PlannedCanvas{static_cast<std::uint32_t>(width),
                                 static_cast<std::uint32_t>(height),
                                 PlanPlacement(*mode, picW, picH, Rect{0, 0, width, height}, false,
                                               PlacementStyle::Thumbnail)};
        },
        filter, backColor);
    std::optional<Bitmap> picture = LoadPicture(fileName, &rows);
    if (!picture) return picture;
    // Asked before `empty()`: once rows have started, the result is taken from `rows`, whatever
    // `*picture` holds.
    if (rows.started()) return rows.Finish();
    if (picture->empty()) return picture;
    return Place(std::move(*picture), width, height, largeViewType, smallViewType, filter,
                 backColor);
}

}  // namespace rastrel
