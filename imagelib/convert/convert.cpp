#include "convert/convert.h"

#include <memory>

#include "api/load.h"
#include "convert/bmp_writer.h"
#include "convert/paint.h"
#include "convert/placement_rows.h"
#include "core/errors.h"
#include "place/placement.h"
#include "resample/resample.h"

namespace rastrel {

namespace {

Rect AreaOf(const WallpaperOptions& options, const ScreenGeometry& screen) {
    return options.useWorkArea ? screen.workArea
                               : Rect{0, 0, static_cast<std::int32_t>(screen.width),
                                      static_cast<std::int32_t>(screen.height)};
}

}  // namespace

Bitmap RenderWallpaper(Bitmap picture, const WallpaperOptions& options,
                       const ScreenGeometry& screen) {
    const Rect area = AreaOf(options, screen);
    const std::optional<ViewType> mode =
        ChooseViewType(picture.width(), picture.height(), area.width(), area.height(),
                       options.largeViewType, options.smallViewType);
    // The error names the option that was consulted for this size. On a 1920x1080 area an 800x600
    // picture reports smallViewType, while a 1920x600 one reports largeViewType, because both
    // sides must be smaller.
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

namespace {

// Canvas rows written to the file as they become final.
class FileRows final : public CanvasRows {
  public:
    explicit FileRows(const std::string& path) : path_(path) {}
    void Started(const Bitmap& canvas) override {
        // The writer needs the canvas, so it cannot be made in the constructor. Until this call
        // writer_ stays null, which is how started() tells that no rows were streamed.
        writer_ = std::make_unique<BmpFileWriter>(canvas, path_);
    }
    void Final(std::uint32_t first, std::uint32_t count) override {
        writer_->WriteRows(first, count);
    }
    bool started() const { return writer_ != nullptr; }
    void Commit() { writer_->Commit(); }

  private:
    std::string path_;
    std::unique_ptr<BmpFileWriter> writer_;
};

std::optional<Bitmap> Convert(const std::string& fileName, const WallpaperOptions& options,
                              const ScreenGeometry* screen, CanvasRows* observer) {
    const ProcessorShare share;
    // The geometry is asked for once the picture's size is known, so that its
    // rows can go onto the canvas while it loads; a failure to get it shows below.
    std::optional<ScreenGeometry> geometry;
    if (screen) geometry = *screen;
    PlacementRows rows(
        [&](std::uint32_t width, std::uint32_t height) -> std::optional<PlannedCanvas> {
            if (!geometry) geometry = CurrentScreenGeometry();
            const Rect area = AreaOf(options, *geometry);
            const auto mode = ChooseViewType(width, height, area.width(), area.height(),
                                             options.largeViewType, options.smallViewType);
            if (!mode) return std::nullopt;
            return PlannedCanvas{geometry->width, geometry->height,
                                 PlanPlacement(*mode, width, height, area, options.useWorkArea,
                                               PlacementStyle::Wallpaper)};
        },
        options.filter, options.backColor, observer);
    std::optional<Bitmap> picture = LoadPicture(fileName, &rows);
    if (!picture) return std::nullopt;
    if (rows.started()) return rows.Finish();
    // An empty picture (a GIF without an image, a tiled TIFF) would be a canvas of
    // background alone, which no desktop should show as the picture asked for.
    if (picture->empty()) throw Error("EInvalidGraphic", "\"" + fileName + "\" holds no picture");
    if (!geometry) geometry = CurrentScreenGeometry();
    return RenderWallpaper(std::move(*picture), options, *geometry);
}

}  // namespace

std::optional<Bitmap> ConvertToWallpaper(const std::string& fileName,
                                         const WallpaperOptions& options,
                                         const ScreenGeometry* screen) {
    return Convert(fileName, options, screen, nullptr);
}

bool ConvertToWallpaperFile(const std::string& fileName, const std::string& outFileName,
                            const WallpaperOptions& options, const ScreenGeometry* screen) {
    // Where the rows go onto the canvas while the picture loads, they go on
    // into the file too.
    FileRows file(outFileName);
    // The canvas has to outlive Commit, since the writer reads straight from its pixel memory.
    std::optional<Bitmap> canvas = Convert(fileName, options, screen, &file);
    if (!canvas) return false;
    if (file.started()) {
        file.Commit();
    } else {
        // Nothing was streamed here: the canvas was painted from the whole picture, so it is
        // written in one go.
        WriteBmpFile(*canvas, outFileName);
    }
    return true;
}

}  // namespace rastrel
