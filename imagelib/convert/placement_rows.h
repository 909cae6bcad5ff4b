// Painting a placement while the picture is still being decoded, for the
// placements that use each row of the picture once (one copy, resampled or at
// its own size): the reader hands its rows over as they come, they go onto the
// canvas, and the whole picture is never held. The canvas has the bytes that
// PaintPlacement gives for the whole picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/bitmap.h"
#include "place/placement.h"
#include "readers/readers.h"
#include "resample/window.h"

namespace rastrel {

struct PlannedCanvas {
    std::uint32_t width = 0, height = 0;
    Placement placement;
};

// Told when rows of the canvas are final, so that they can be written out
// while the rest is made: from the reading thread and from worker threads, for
// different rows at once.
class CanvasRows {
  public:
    virtual void Started(const Bitmap& canvas) = 0;
    virtual void Final(std::uint32_t first, std::uint32_t count) = 0;

  protected:
    ~CanvasRows() = default;
};

class PlacementRows final : public RowConsumer {
  public:
    // The canvas and placement for a picture of this size; nullopt (or an
    // error) leaves the picture to be decoded whole, where errors are reported.
    using Planner = std::function<std::optional<PlannedCanvas>(std::uint32_t, std::uint32_t)>;

    // `observer` (if any) hears of the canvas rows; not for a thumbnail stretch.
    PlacementRows(Planner planner, std::int32_t filter, std::int32_t backColor,
                  CanvasRows* observer = nullptr)
        : planner_(std::move(planner)),
          filter_(filter),
          backColor_(backColor),
          observer_(observer) {}

    bool Begin(const RowLayout& layout) override;
    std::span<std::uint8_t* const> Lend(std::uint32_t wanted) override;
    void Written(std::uint32_t count) override;

    // Whether the reader handed its rows over.
    bool started() const { return started_; }
    // Once every row has come: the canvas (for a thumbnail stretch, the
    // resampled picture itself).
    Bitmap Finish();

  private:
    // Canvas row y: background but for the picture's row `bgr` at the copy's x.
    void PutRow(std::uint32_t y, const std::uint8_t* bgr, std::uint32_t width);
    void FillSpan(std::uint32_t y, std::int64_t from, std::int64_t to);

    Planner planner_;
    std::int32_t filter_, backColor_;
    CanvasRows* observer_;
    bool started_ = false;
    PlannedCanvas plan_;
    RowLayout layout_;
    Bitmap canvas_;
    std::uint32_t background_ = 0;  // blue, green, red, alpha as one pixel
    std::unique_ptr<WindowResampler> resampler_;
    // Rows copied at their own size pass through here.
    std::vector<std::uint8_t> rows_, bgr_;
    std::vector<std::uint8_t*> lent_;
    std::uint32_t next_ = 0;
};

}  // namespace rastrel
