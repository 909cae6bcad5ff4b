// The resampler: a separable two-pass filter (rows first, then columns) with
// integer weights in 1/256 and mirrored edges. Output is 24-bit blue-green-red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/bitmap.h"
#include "resample/filters.h"

namespace rastrel {

// A 24-bit target the resampler writes into; rows may lie anywhere (a part of
// a larger image, or bottom-up with a negative stride).
struct Bgr24View {
    std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::ptrdiff_t stride = 0;

    std::uint8_t* row(std::uint32_t y) const { return data + std::ptrdiff_t(y) * stride; }
};
Bgr24View ViewOf(Bitmap& bgr24);

struct ResampleOptions {
    // Scalar is the plain form that defines the result; the others must give
    // the same bytes.
    enum class Path : std::uint8_t { Auto, Scalar, Portable, Avx2 };
    Path path = Path::Auto;
    // 0: chosen from the amount of work, at most RASTREL_THREADS when set.
    unsigned threads = 0;
};

// Fills `target` from `source` (any pixel format; palettes expanded, alpha
// dropped). Does nothing when a size of either is 0. `radius` 0 means the
// filter's default radius.
void ResampleTwoPass(const Bitmap& source, const Bgr24View& target, FilterIndex filter,
                     float radius = 0.0f, const ResampleOptions& options = {});

// Rows of a resampled picture handed out one at a time as width * 3 bytes of
// blue, green, red; called from several threads at once for different rows.
using RowSink = std::function<void(std::uint32_t y, const std::uint8_t* row)>;

// As ResampleTwoPass to a newWidth x newHeight picture, whose rows go to `sink`
// instead of into an image (none when a size is 0).
void ResampleToRows(const Bitmap& source, std::uint32_t newWidth, std::uint32_t newHeight,
                    FilterIndex filter, const RowSink& sink, float radius = 0.0f,
                    const ResampleOptions& options = {});

// A new 24-bit picture of newWidth x newHeight resampled from `source`. When the
// source is empty the new picture stays white, as a fresh bitmap is.
Bitmap ResizeBitmapTo(const Bitmap& source, std::uint32_t newWidth, std::uint32_t newHeight,
                      FilterIndex filter, float radius = 0.0f, const ResampleOptions& options = {});

// Whether the running processor has the vectorised path.
bool HasAvx2Path();

// Threads the library's work may use: RASTREL_THREADS when set, else the
// processors this process may run on that other programs do not keep busy (at
// least 2), shared evenly among the conversions running at the time.
unsigned ThreadLimit();

// The processors this process may run on (its affinity, not the machine's count).
unsigned UsableProcessors();

// ThreadLimit from its parts: `sharing` conversions at once, each its share.
unsigned SharedThreadLimit(unsigned processors, unsigned busy, unsigned sharing);

// While one lives, a conversion is running: pictures converted at the same time
// split the processors instead of each starting threads for all of them, which
// then only wait for each other.
class ProcessorShare {
  public:
    ProcessorShare();
    ~ProcessorShare();
    ProcessorShare(const ProcessorShare&) = delete;
    ProcessorShare& operator=(const ProcessorShare&) = delete;
};

}  // namespace rastrel
