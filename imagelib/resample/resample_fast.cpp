/*
 * Runs the two passes over whole rows with weights repacked into flat 16-bit arrays. Constructing
 * FastResampler packs both axes and allocates the work image, which has one row per source row at
 * the target width. Horizontal fills work rows, and calls for separate ranges may run at once
 * because they share only read-only state. Vertical combines work rows into target rows, so it may
 * start only when Horizontal has covered every source row. Portable and AVX2 kernels use the same
 * packed data and are picked by one flag.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/checked.h"
#include "core/pixel_memory.h"
#include "resample/passes.h"
#include "resample/source_rows.h"

namespace rastrel::resample_detail {

// Gives every target pixel the same number of weights, so the kernels need no length per pixel.
// The unused ones stay 0 and cancel whatever pixel they meet.
PackedRowTaps PackRowTaps(const AxisWeights& axis, bool spread) {
    PackedRowTaps packed;
    packed.count = axis.targetLength;
    std::uint32_t widest = 0;
    for (std::uint32_t i = 0; i < axis.targetLength; ++i) widest = std::max(widest, axis.size(i));
    // Rounded up to a multiple of four for the vector kernel: a widest pixel of 5 weights gives 8.
    packed.taps = (widest + 3) & ~3u;
    packed.start.resize(axis.targetLength);
    packed.total.resize(axis.targetLength);
    packed.quotient.resize(axis.targetLength);
    packed.weights.assign(MulOrThrow(axis.targetLength, packed.taps, "bitmap"), 0);
    for (std::uint32_t i = 0; i < axis.targetLength; ++i) {
        // A negative total is flipped together with its weights. The quotient stays the same (-512
        // / -256 is 512 / 256), but the divisor becomes positive, which the clamping of negative
        // sums to 0 relies on.
        const std::int32_t sign = axis.total[i] < 0 ? -1 : 1;
        // Counted from minLeft, the position that ExtendRow puts at index 0: left -3 with minLeft
        // -5 gives 2.
        packed.start[i] = static_cast<std::uint32_t>(axis.left[i] - axis.minLeft);
        for (std::uint32_t k = 0; k < axis.size(i); ++k) {
            packed.weights[std::size_t{i} * packed.taps + k] =
                static_cast<std::int16_t>(sign * axis.weights[axis.offset[i] + k]);
        }
        packed.total[i] = sign * axis.total[i];
        packed.quotient[i] = QuotientByReciprocal(packed.total[i]);
    }
    if (spread) {
        packed.spread.resize(packed.weights.size() * 2);
        auto pair = [&](std::size_t k) {
            // Going through 16 unsigned bits keeps a negative first weight from spreading its sign
            // over the second: -1 and 2 give 0x0002FFFF.
            return static_cast<std::int32_t>(
                static_cast<std::uint16_t>(packed.weights[k]) |
                (std::uint32_t{static_cast<std::uint16_t>(packed.weights[k + 1])} << 16));
        };
        // Each pair is repeated four times, for blue, green, red and the unused lane: weights 10,
        // 20, 30, 40 become (10, 20) four times, then (30, 40) four times.
        for (std::size_t k = 0; k < packed.weights.size(); k += 4) {
            for (int lane = 0; lane < 4; ++lane) {
                packed.spread[2 * k + lane] = pair(k);
                packed.spread[2 * k + 4 + lane] = pair(k + 2);
            }
        }
    }
    return packed;
}

// Stores the contributors of all target rows one after another, row j occupying begin[j] up to
// begin[j + 1]. Signs are flipped as in PackRowTaps.
PackedColumnTaps PackColumnTaps(const AxisWeights& axis) {
    const ContributorList list = MakeContributorList(axis);
    PackedColumnTaps packed;
    packed.total.resize(axis.targetLength);
    for (std::uint32_t j = 0; j < axis.targetLength; ++j) {
        packed.begin.push_back(static_cast<std::uint32_t>(packed.rows.size()));
        const std::int32_t sign = axis.total[j] < 0 ? -1 : 1;
        std::uint32_t last = 0;
        for (std::uint32_t k = list.begin[j]; k < list.begin[j + 1]; ++k) {
            packed.rows.push_back(list.items[k].position);
            packed.weights.push_back(static_cast<std::int16_t>(sign * list.items[k].weight));
            last = list.items[k].position;
        }
        // The vector kernel takes rows in twos, so an odd count is filled up with weight 0.
        // Repeating the last row gives it a valid row to read.
        if ((list.begin[j + 1] - list.begin[j]) % 2 != 0) {
            packed.rows.push_back(last);
            packed.weights.push_back(0);
        }
        packed.total[j] = sign * axis.total[j];
    }
    // The closing entry gives the last target row an end.
    packed.begin.push_back(static_cast<std::uint32_t>(packed.rows.size()));
    return packed;
}

// Lays out positions minLeft to minLeft + span - 1 without gaps, so the kernels need no edge
// tests. With sw 10, minLeft -2 and span 14, entries 0-1 are mirrored, 2-11 copied and 12-13
// mirrored again.
void ExtendRow(const std::uint8_t* row, std::uint32_t sw, std::int32_t minLeft, std::uint32_t span,
               std::uint8_t* ext) {
    const std::int64_t innerBegin = std::clamp<std::int64_t>(-std::int64_t{minLeft}, 0, span);
    // The lower bound innerBegin keeps the length of the copy from going negative.
    const std::int64_t innerEnd =
        std::clamp<std::int64_t>(std::int64_t{sw} - minLeft, innerBegin, span);
    for (std::int64_t e = 0; e < innerBegin; ++e) {
        std::memcpy(ext + 3 * e, row + 3 * std::size_t{MirrorPosition(minLeft + e, sw)}, 3);
    }
    std::memcpy(ext + 3 * innerBegin, row + 3 * (minLeft + innerBegin),
                static_cast<std::size_t>(3 * (innerEnd - innerBegin)));
    for (std::int64_t e = innerEnd; e < span; ++e) {
        std::memcpy(ext + 3 * e, row + 3 * std::size_t{MirrorPosition(minLeft + e, sw)}, 3);
    }
}

// Expects the total already made non-negative. A total of 0 is replaced by 256 to avoid dividing
// by zero. Above kMaxDivisor the cap is left at 0, which also avoids overflowing the product, and
// exact tells the kernels to divide instead. The other members are computed from divisor, so it
// has to be declared before them.
QuotientByReciprocal::QuotientByReciprocal(std::int32_t total)
    : divisor(total != 0 ? total : 256),
      cap(divisor <= kMaxDivisor ? 256 * divisor : 0),
      reciprocal(1.0f / static_cast<float>(divisor)),
      bias(0.5f / static_cast<float>(divisor)),
      exact(divisor <= kMaxDivisor) {}

// Runs over the zero-weight padding as well, so ext must reach start + taps pixels for every
// target pixel.
void HorizontalRowPortable(const std::uint8_t* ext, const PackedRowTaps& taps, std::uint8_t* out) {
    for (std::uint32_t i = 0; i < taps.count; ++i) {
        const std::uint8_t* p = ext + 3 * std::size_t{taps.start[i]};
        const std::int16_t* w = taps.weights.data() + std::size_t{i} * taps.taps;
        std::int32_t b = 0, g = 0, r = 0;
        for (std::size_t k = 0; k < taps.taps; ++k) {
            b += w[k] * p[3 * k];
            g += w[k] * p[3 * k + 1];
            r += w[k] * p[3 * k + 2];
        }
        out[3 * std::size_t{i}] = FinishChannel(b, taps.total[i]);
        out[3 * std::size_t{i} + 1] = FinishChannel(g, taps.total[i]);
        out[3 * std::size_t{i} + 2] = FinishChannel(r, taps.total[i]);
    }
}

// Reads and writes exactly `bytes` bytes, unlike the vector form.
void VerticalRowPortable(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes) {
    for (std::size_t x = 0; x < bytes; ++x) {
        std::int32_t sum = 0;
        for (std::uint32_t k = 0; k < taps.count; ++k) sum += taps.weights[k] * taps.rows[k][x];
        out[x] = FinishChannel(sum, taps.total);
    }
}

// Filled by position in the constructor's braces, so the order of the fields must match the order
// there. It owns the work image.
struct FastResampler::State {
    std::int32_t minLeft;
    bool avx2;
    std::uint32_t sourceHeight, targetWidth, targetHeight;
    std::size_t rowBytes, workStride, workBytes;
    std::uint8_t* work;
    PackedRowTaps taps;
    std::uint32_t span;
    std::size_t extPixels;
    PackedColumnTaps columns;

    ~State() { FreePixelMemory(work, workBytes); }
};

FastResampler::FastResampler(const AxisWeights& across, const AxisWeights& down, bool avx2)
    : state_(nullptr) {
    // The work image keeps 32 spare bytes a row for the kernels' wide reads.
    const std::size_t rowBytes = MulOrThrow(across.targetLength, 3, "bitmap");
    // Rounds up to 32 while keeping at least 32 spare bytes: 100 pixels are 300 bytes and get a
    // stride of 352.
    const std::size_t workStride = (rowBytes + 32 + 31) & ~std::size_t{31};
    const std::size_t workBytes = AddOrThrow(
        MulOrThrow(workStride, across.sourceLength == 0 ? 0 : down.sourceLength, "bitmap"), 32,
        "bitmap");
    if (workBytes > kMaxPixelBytes) ThrowTooLarge("bitmap");
    // Packing allocates and may throw, so it is done before the work image exists as a bare
    // pointer.
    PackedRowTaps taps = PackRowTaps(across, avx2);
    const auto span = static_cast<std::uint32_t>(across.maxRight - across.minLeft + 1);
    std::uint32_t lastStart = 0;
    for (std::uint32_t s : taps.start) lastStart = std::max(lastStart, s);
    // Padded taps can reach past the span: with span 20, last start 15 and 8 taps, 23 pixels are
    // needed, and 8 more are added for wide reads.
    const std::size_t extPixels =
        std::max<std::size_t>(span, std::size_t{lastStart} + taps.taps) + 8;
    PackedColumnTaps columns = PackColumnTaps(down);
    auto* work = static_cast<std::uint8_t*>(AllocatePixelMemory(workBytes));
    state_ = new State{across.minLeft,
                       avx2,
                       down.sourceLength,
                       across.targetLength,
                       down.targetLength,
                       rowBytes,
                       workStride,
                       workBytes,
                       work,
                       std::move(taps),
                       span,
                       extPixels,
                       std::move(columns)};
}

FastResampler::~FastResampler() {
    delete state_;
}

void FastResampler::Horizontal(const SourceRows& source, std::uint32_t begin,
                               std::uint32_t end) const {
    const State& s = *state_;
    auto horizontal = s.avx2 ? HorizontalRowAvx2 : HorizontalRowPortable;
    // Line buffers of this part; zeroed once, so padding reads zeros.
    std::vector<std::uint8_t> ext(s.extPixels * 3 + 32, 0);
    // Only a source given as a picture may need converting; otherwise rows are read straight from
    // memory by stride.
    std::vector<std::uint8_t> scratch(source.picture ? std::size_t{source.width} * 3 : 0);
    for (std::uint32_t k = begin; k < end; ++k) {
        const std::uint8_t* row = source.picture ? RowAsBgr24(*source.picture, k, scratch.data())
                                                 : source.data + std::ptrdiff_t(k) * source.stride;
        ExtendRow(row, source.width, s.minLeft, s.span, ext.data());
        std::uint8_t* out = s.work + std::size_t{k} * s.workStride;
        horizontal(ext.data(), s.taps, out);
        // Has to follow the kernel, which may spill a byte past the row. Afterwards the vertical
        // pass's wide reads find zeros there.
        std::memset(out + s.rowBytes, 0, s.workStride - s.rowBytes);
    }
}

void FastResampler::Vertical(const RowOutput& target, unsigned threads) const {
    const State& s = *state_;
    auto vertical = s.avx2 ? VerticalRowAvx2 : VerticalRowPortable;
    ParallelFor(s.targetHeight, threads, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<const std::uint8_t*> rows;
        // One row per part, reused for each target row, so a sink may use the pointer only during
        // its call.
        std::vector<std::uint8_t> scratch(target.view ? 0 : s.rowBytes);
        for (std::uint32_t j = begin; j < end; ++j) {
            const std::uint32_t first = s.columns.begin[j];
            const std::uint32_t count = s.columns.begin[j + 1] - first;
            rows.resize(count);
            for (std::uint32_t k = 0; k < count; ++k) {
                // Points into the work image; rows shared by neighbouring target rows are not
                // copied.
                rows[k] = s.work + std::size_t{s.columns.rows[first + k]} * s.workStride;
            }
            const std::int32_t total = s.columns.total[j];
            const ColumnTaps taps{rows.data(), s.columns.weights.data() + first, count, total,
                                  QuotientByReciprocal(total)};
            std::uint8_t* out = target.view ? target.view->row(j) : scratch.data();
            vertical(taps, out, s.rowBytes);
            if (!target.view) (*target.sink)(j, out);
        }
    });
}

void ResampleFast(const Bitmap& source, const RowOutput& target, const AxisWeights& across,
                  const AxisWeights& down, bool avx2, unsigned threads) {
    const FastResampler resampler(across, down, avx2);
    const SourceRows rows = SourceRows::Of(source);
    // Must be complete before Vertical, since a target row may draw on work rows filled by
    // different threads.
    ParallelFor(source.height(), threads, [&](std::uint32_t begin, std::uint32_t end) {
        resampler.Horizontal(rows, begin, end);
    });
    resampler.Vertical(target, threads);
}

}  // namespace rastrel::resample_detail
