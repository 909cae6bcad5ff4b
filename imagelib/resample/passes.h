// Internals of the resampler shared by its scalar and vectorised forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bitmap.h"
#include "resample/contributors.h"
#include "resample/resample.h"

namespace rastrel::resample_detail {

// Where finished rows go: straight into a view, or through a sink.
struct RowOutput {
    std::uint32_t width = 0, height = 0;
    const Bgr24View* view = nullptr;
    const RowSink* sink = nullptr;
};

// The plain form: contributor lists, three row buffers of 32-bit sums, one
// thread. It defines the result.
void ResampleScalar(const Bitmap& source, const RowOutput& target, const AxisWeights& across,
                    const AxisWeights& down);

// The fast form: dense windows over a row extended by its mirrored edges, so
// that every window is one contiguous run, and the work split over threads.
void ResampleFast(const Bitmap& source, const RowOutput& target, const AxisWeights& across,
                  const AxisWeights& down, bool avx2, unsigned threads);

// Where the horizontal pass reads source rows: through the picture (any
// format), or from 24-bit rows at a fixed place while the picture object itself
// may still move (a picture being decoded).
struct SourceRows {
    const Bitmap* picture = nullptr;
    const std::uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint32_t width = 0, height = 0;

    static SourceRows Of(const Bitmap& picture) {
        return {&picture, nullptr, 0, picture.width(), picture.height()};
    }
    static SourceRows Fixed(const Bitmap& bgr24) {
        return {nullptr, bgr24.data(), static_cast<std::ptrdiff_t>(bgr24.stride()), bgr24.width(),
                bgr24.height()};
    }
};

// Division of a channel sum by its window's divisor (the total, or 256 where
// the total is 0) without a divide instruction, for divisors up to kMaxDivisor:
// q = trunc(min(max(sum, 0), 256 * d) * (1/d) + 1/(2d)) in 32-bit floats. The
// clamped sum is below 2^21, so it converts exactly; the two roundings move a
// quotient below 257 by at most 2^-15, which stays below the bias 1/(2d);
// and bias plus error stay below the 1/d distance of a non-integer quotient
// from the next integer. So q is the truncated quotient whenever that lies in
// 0..255, and 256 where it is larger.
struct QuotientByReciprocal {
    static constexpr std::int32_t kMaxDivisor = 4096;
    std::int32_t divisor = 256;
    std::int32_t cap = 256 * 256;
    float reciprocal = 1.0f / 256;
    float bias = 0.5f / 256;
    bool exact = true;  // divisor <= kMaxDivisor; else divide in double

    explicit QuotientByReciprocal(std::int32_t total = 0);
};

// Horizontal windows packed for the kernels. A window whose total is negative
// has its weights negated (the quotient keeps its value), so every total is >= 0.
struct PackedRowTaps {
    std::uint32_t count = 0;            // targets
    std::uint32_t taps = 0;             // per target, a multiple of 4
    std::vector<std::uint32_t> start;   // first pixel of each window in the extended row
    std::vector<std::int16_t> weights;  // taps per target, zero padded
    // For the AVX2 kernel: per group of 4 taps, the weight pairs (w0, w1) four
    // times and (w2, w3) four times, as one 32-byte load.
    std::vector<std::int32_t> spread;
    std::vector<std::int32_t> total;
    std::vector<QuotientByReciprocal> quotient;
};

PackedRowTaps PackRowTaps(const AxisWeights& axis, bool spread);

// The vertical windows as contributor lists (mirrored rows, zero weights
// dropped), padded to an even count and sign-folded as the horizontal ones.
struct PackedColumnTaps {
    std::vector<std::uint32_t> begin;
    std::vector<std::uint32_t> rows;
    std::vector<std::int16_t> weights;
    std::vector<std::int32_t> total;
};
PackedColumnTaps PackColumnTaps(const AxisWeights& axis);

// Fills the extended row of `span` pixels: position e stands for source
// position minLeft + e, mirrored into the row of sw pixels.
void ExtendRow(const std::uint8_t* row, std::uint32_t sw, std::int32_t minLeft, std::uint32_t span,
               std::uint8_t* ext);

// One target row of the vertical pass: a source row and a weight per tap,
// padded to an even count with weight 0.
struct ColumnTaps {
    const std::uint8_t* const* rows;
    const std::int16_t* weights;
    std::uint32_t count;
    std::int32_t total;
    QuotientByReciprocal quotient;
};

// `out` has room for count * 3 + 1 bytes; the byte after the last pixel may be
// overwritten.
void HorizontalRowPortable(const std::uint8_t* ext, const PackedRowTaps& taps, std::uint8_t* out);
void HorizontalRowAvx2(const std::uint8_t* ext, const PackedRowTaps& taps, std::uint8_t* out);
// Source rows may be read up to 32 bytes past `bytes` (the work image has the
// room); exactly `bytes` bytes of `out` are written.
void VerticalRowPortable(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes);
void VerticalRowAvx2(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes);

// The two passes of the fast form as separate steps: rows of the horizontal
// pass may be done in any order and on any thread (each part with its own line
// buffers); the vertical pass follows once every row is done.
class FastResampler {
  public:
    FastResampler(const AxisWeights& across, const AxisWeights& down, bool avx2);
    ~FastResampler();
    FastResampler(const FastResampler&) = delete;
    FastResampler& operator=(const FastResampler&) = delete;

    void Horizontal(const SourceRows& source, std::uint32_t begin, std::uint32_t end) const;
    void Vertical(const RowOutput& target, unsigned threads) const;

  private:
    struct State;
    State* state_;
};

// Threads worth using for the passes of these windows, at most RASTREL_THREADS.
unsigned ChooseThreads(const AxisWeights& across, const AxisWeights& down);

// Splits [0, count) into contiguous parts run on up to `threads` threads
// (the caller's thread among them); fn(begin, end).
template <class Fn>
void ParallelFor(std::uint32_t count, unsigned threads, Fn&& fn);

}  // namespace rastrel::resample_detail

#include "resample/parallel.h"
