// Resampling a picture while it is still being decoded: the horizontal pass
// runs on worker threads, each part as soon as the decoder has written its
// rows, so that only the vertical pass is left when the last row arrives.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bitmap.h"
#include "resample/filters.h"
#include "resample/resample.h"

namespace rastrel {

class ResampleStream {
  public:
    // `picture`: a 24-bit picture of its final size whose rows arrive top-down;
    // its pixel memory must stay where it is (the picture object may move).
    // The result is identical to ResampleToRows of the finished picture.
    ResampleStream(const Bitmap& picture, std::uint32_t newWidth, std::uint32_t newHeight,
                   FilterIndex filter, const ResampleOptions& options = {});
    // Stops the workers and waits for them: safe at any point.
    ~ResampleStream();
    ResampleStream(const ResampleStream&) = delete;
    ResampleStream& operator=(const ResampleStream&) = delete;

    // Rows 0 .. rows - 1 are written (from the decoding thread).
    void RowsReady(std::uint32_t rows) noexcept;
    // The decoder gave up: the workers stop before the rows go away.
    void Abandon() noexcept;

    // Whether this stream resamples exactly this picture to this size.
    bool Matches(const Bitmap& picture, std::uint32_t newWidth, std::uint32_t newHeight) const;
    // Every row is there: the rest of the horizontal pass (on this thread too),
    // then the vertical pass into `sink`. Errors of the workers surface here.
    void Finish(const RowSink& sink);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rastrel
