#include "convert/convert.h"

#include "api/load.h"
#include "convert/bmp_writer.h"
#include "convert/paint.h"
#include "convert/prefetch.h"
#include "core/errors.h"
#include "place/placement.h"

namespace rastrel {

namespace {

Rect AreaOf(const WallpaperOptions& options, const ScreenGeometry& screen) {
    return options.useWorkArea ? screen.workArea
                               : Rect{0, 0, static_cast<std::int32_t>(screen.width),
                                      static_cast<std::int32_t>(screen.height)};
}

}  // namespace

Bitmap RenderWallpaper(Bitmap picture, const WallpaperOptions& options,
                       const ScreenGeometry& screen, ResampleStream* stream) {
    const Rect area = AreaOf(options, screen);
    const std::optional<ViewType> mode =
        ChooseViewType(picture.width(), picture.height(), area.width(), area.height(),
                       options.largeViewType, options.smallViewType);
    if (!mode) {
        const bool small = picture.width() < area.width() && picture.height() < area.height();
        throw Error("EInvalidArgument",
                    "Unknown placement mode " +
                        std::to_string(small ? options.smallViewType : options.largeViewType));
    }
    const Placement placement = PlanPlacement(*mode, picture.width(), picture.height(), area,
                                              options.useWorkArea, PlacementStyle::Wallpaper);
    return PaintPlacement(screen.width, screen.height, std::move(picture), placement,
                          options.filter, options.backColor, stream);
}

std::optional<Bitmap> ConvertToWallpaper(const std::string& fileName,
                                         const WallpaperOptions& options,
                                         const ScreenGeometry* screen) {
    // The geometry is asked for once the picture's size is known, so that its
    // resampling can start while it loads; a failure to get it shows below.
    std::optional<ScreenGeometry> geometry;
    if (screen) geometry = *screen;
    PlacementPrefetch prefetch(
        [&](const Bitmap& picture) -> std::optional<Placement> {
            if (!geometry) geometry = CurrentScreenGeometry();
            const Rect area = AreaOf(options, *geometry);
            const auto mode =
                ChooseViewType(picture.width(), picture.height(), area.width(), area.height(),
                               options.largeViewType, options.smallViewType);
            if (!mode) return std::nullopt;
            return PlanPlacement(*mode, picture.width(), picture.height(), area,
                                 options.useWorkArea, PlacementStyle::Wallpaper);
        },
        options.filter);
    std::optional<Bitmap> picture = LoadPicture(fileName, &prefetch);
    if (!picture) return std::nullopt;
    if (!geometry) geometry = CurrentScreenGeometry();
    return RenderWallpaper(std::move(*picture), options, *geometry, prefetch.stream());
}

bool ConvertToWallpaperFile(const std::string& fileName, const std::string& outFileName,
                            const WallpaperOptions& options, const ScreenGeometry* screen) {
    std::optional<Bitmap> canvas = ConvertToWallpaper(fileName, options, screen);
    if (!canvas) return false;
    WriteBmpFile(*canvas, outFileName);
    return true;
}

}  // namespace rastrel
