#include "convert/convert.h"

#include "api/load.h"
#include "convert/bmp_writer.h"
#include "convert/paint.h"
#include "core/errors.h"
#include "place/placement.h"

namespace rastrel {

Bitmap RenderWallpaper(Bitmap picture, const WallpaperOptions& options,
                       const ScreenGeometry& screen) {
    const Rect area = options.useWorkArea ? screen.workArea
                                          : Rect{0, 0, static_cast<std::int32_t>(screen.width),
                                                 static_cast<std::int32_t>(screen.height)};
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
                          options.filter, options.backColor);
}

std::optional<Bitmap> ConvertToWallpaper(const std::string& fileName,
                                         const WallpaperOptions& options,
                                         const ScreenGeometry* screen) {
    std::optional<Bitmap> picture = LoadPicture(fileName);
    if (!picture) return std::nullopt;
    return RenderWallpaper(std::move(*picture), options,
                           screen ? *screen : CurrentScreenGeometry());
}

bool ConvertToWallpaperFile(const std::string& fileName, const std::string& outFileName,
                            const WallpaperOptions& options, const ScreenGeometry* screen) {
    std::optional<Bitmap> canvas = ConvertToWallpaper(fileName, options, screen);
    if (!canvas) return false;
    WriteBmpFile(*canvas, outFileName);
    return true;
}

}  // namespace rastrel
