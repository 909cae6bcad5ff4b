/*
 * Starts a resample stream as soon as a picture's size is known, if its plan is one scaled copy,
 * then forwards each decoded-row count to it until the picture is abandoned.
 */
#include "convert/prefetch.h"

#include "core/checked.h"

namespace rastrel {

void PlacementPrefetch::PictureStarted(const Bitmap& picture) noexcept {
    try {
        const std::optional<Placement> p = planner_(picture);
        const auto filter = FilterFromArgument(filter_);
        // A tiled or composed canvas needs more than one plain copy, so it is left alone. The
        // bounds also keep a negative copyW from becoming a huge unsigned width below.
        if (!p || !filter || !p->resample || p->replaceCanvas || p->cols != 1 || p->rows != 1 ||
            p->copyW <= 0 || p->copyH <= 0 || p->copyW > kMaxDimension ||
            p->copyH > kMaxDimension) {
            return;
        }
        stream_ = std::make_unique<ResampleStream>(picture, static_cast<std::uint32_t>(p->copyW),
                                                   static_cast<std::uint32_t>(p->copyH), *filter);
    } catch (...) {
        // Early start only: without it the picture is resampled after loading,
        // where any error is reported properly.
        stream_.reset();
    }
}

void PlacementPrefetch::RowsDecoded(std::uint32_t rows) noexcept {
    if (stream_) stream_->RowsReady(rows);
}

void PlacementPrefetch::PictureAbandoned() noexcept {
    if (stream_) stream_->Abandon();
    stream_.reset();
}

}  // namespace rastrel
