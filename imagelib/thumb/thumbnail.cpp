#include "thumb/thumbnail.h"

#include <string>

#include "convert/paint.h"
#include "core/errors.h"
#include "place/placement.h"
#include "resample/resample.h"

namespace rastrel {
namespace {

void CheckSize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0)
        throw Error("EInvalidArgument", "Thumbnail size " + std::to_string(width) + " x " +
                                            std::to_string(height) + " is negative");
}

}  // namespace

Bitmap StretchThumbnail(Bitmap picture, std::int32_t width, std::int32_t height,
                        std::int32_t filter) {
    CheckSize(width, height);
    const auto f = FilterFromArgument(filter);
    if (!f)
        throw Error("EInvalidArgument",
                    "Unknown resampling filter " + std::to_string(filter & 0xFF));
    return ResizeBitmapTo(picture, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height), *f);
}

Bitmap PlaceThumbnail(Bitmap picture, std::int32_t width, std::int32_t height,
                      std::int32_t largeViewType, std::int32_t smallViewType, std::int32_t filter,
                      std::int32_t backColor) {
    CheckSize(width, height);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::optional<ViewType> mode = ChooseViewType(picture.width(), picture.height(), width,
                                                        height, largeViewType, smallViewType);
    if (!mode) return NewCanvas(w, h);
    const Placement placement =
        PlanPlacement(*mode, picture.width(), picture.height(), Rect{0, 0, width, height}, false,
                      PlacementStyle::Thumbnail);
    return PaintPlacement(w, h, std::move(picture), placement, filter, backColor);
}

}  // namespace rastrel
