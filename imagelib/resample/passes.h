// Internals of the resampler shared by its scalar and vectorised forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bitmap.h"
#include "resample/contributors.h"
#include "resample/resample.h"

namespace rastrel::resample_detail {

// The plain form: contributor lists, three row buffers of 32-bit sums, one
// thread. It defines the result.
void ResampleScalar(const Bitmap& source, const Bgr24View& target, const AxisWeights& across,
                    const AxisWeights& down);

// The fast form: dense windows over a row extended by its mirrored edges, so
// that every window is one contiguous run, and the work split over threads.
void ResampleFast(const Bitmap& source, const Bgr24View& target, const AxisWeights& across,
                  const AxisWeights& down, bool avx2, unsigned threads);

// Horizontal windows packed for the kernels. A window whose total is negative
// has its weights negated (the quotient keeps its value), so every total is >= 0.
struct PackedRowTaps {
    std::uint32_t count = 0;            // targets
    std::uint32_t taps = 0;             // per target, a multiple of 4
    std::vector<std::uint32_t> start;   // first pixel of each window in the extended row
    std::vector<std::int16_t> weights;  // taps per target, zero padded
    std::vector<std::int32_t> total;
    std::vector<double> divisor;  // total, or 256 where the total is 0
};

// One target row of the vertical pass: a source row and a weight per tap,
// padded to an even count with weight 0.
struct ColumnTaps {
    const std::uint8_t* const* rows;
    const std::int16_t* weights;
    std::uint32_t count;
    std::int32_t total;
    double divisor;
};

// `out` has room for count * 3 + 1 bytes; the byte after the last pixel may be
// overwritten.
void HorizontalRowPortable(const std::uint8_t* ext, const PackedRowTaps& taps, std::uint8_t* out);
void HorizontalRowAvx2(const std::uint8_t* ext, const PackedRowTaps& taps, std::uint8_t* out);
// Source rows may be read up to 32 bytes past `bytes` (the work image has the
// room); exactly `bytes` bytes of `out` are written.
void VerticalRowPortable(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes);
void VerticalRowAvx2(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes);

// Splits [0, count) into contiguous parts run on up to `threads` threads
// (the caller's thread among them); fn(begin, end).
template <class Fn>
void ParallelFor(std::uint32_t count, unsigned threads, Fn&& fn);

}  // namespace rastrel::resample_detail

#include "resample/parallel.h"
