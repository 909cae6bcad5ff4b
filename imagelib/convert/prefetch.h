// Resampling a picture while it loads: when the picture's placement is a single
// resampled copy, the horizontal pass starts as soon as the reader reports the
// picture's size, and runs alongside the decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "place/placement.h"
#include "readers/readers.h"
#include "resample/stream.h"

namespace rastrel {

class PlacementPrefetch final : public RowListener {
  public:
    // The placement a picture of this size will get (nullopt: not known yet,
    // or none); called once, on the reading thread.
    using Planner = std::function<std::optional<Placement>(const Bitmap& picture)>;

    PlacementPrefetch(Planner planner, std::int32_t filter)
        : planner_(std::move(planner)), filter_(filter) {}

    void PictureStarted(const Bitmap& picture) noexcept override;
    void RowsDecoded(std::uint32_t rows) noexcept override;
    void PictureAbandoned() noexcept override;

    // The stream started for this picture, or null.
    ResampleStream* stream() const { return stream_.get(); }

  private:
    Planner planner_;
    std::int32_t filter_;
    std::unique_ptr<ResampleStream> stream_;
};

}  // namespace rastrel
