/*
 * Checks the two-pass image resampler against values worked out by hand and against its own scalar
 * path. Noise and Filled make the sources, Resize runs one filter on a chosen path and thread
 * count, and FirstDifference compares the results pixel by pixel. The scalar path is tied to known
 * numbers first; the portable, AVX2 and threaded runs must then equal a reference run exactly,
 * with no tolerance. Further tests cover how processors are shared out and the float division that
 * stands in for the integer one.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <random>

#include <cmath>

#include "resample/contributors.h"
#include "resample/passes.h"
#include "resample/resample.h"

namespace rastrel {
namespace {

using enum FilterIndex;
using Path = ResampleOptions::Path;

constexpr FilterIndex kAllFilters[] = {FilterBox,    FilterTriangle, FilterHermite, FilterBell,
                                       FilterSpline, FilterLanczos,  FilterMitchell};

// The sequence of mt19937 is fixed by the standard, so a seed gives the same bytes on each
// platform. No palette is set here, even for Indexed8.
Bitmap Noise(std::uint32_t w, std::uint32_t h, PixelFormat format, unsigned seed) {
    Bitmap b(w, h, format);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < Bitmap::RowBytes(w, format); ++x)
            b.row(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

// Arguments come in memory order: blue, green, red.
Bitmap Filled(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    Bitmap bmp(w, h, PixelFormat::Bgr24);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            bmp.row(y)[3 * x] = b;
            bmp.row(y)[3 * x + 1] = g;
            bmp.row(y)[3 * x + 2] = r;
        }
    return bmp;
}

// Index of the first differing pixel (rows * width + column), or -1.
long FirstDifference(const Bitmap& a, const Bitmap& b) {
    // A size mismatch gives -2, so tests that expect -1 check the dimensions too. Pixels are
    // compared through PixelAt, not as raw rows.
    if (a.width() != b.width() || a.height() != b.height()) return -2;
    for (std::uint32_t y = 0; y < a.height(); ++y)
        for (std::uint32_t x = 0; x < a.width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return long(y) * a.width() + x;
    return -1;
}

// One thread by default, so comparing paths does not mix in threading.
Bitmap Resize(const Bitmap& src, std::uint32_t w, std::uint32_t h, FilterIndex f, Path path,
              unsigned threads = 1) {
    return ResizeBitmapTo(src, w, h, f, 0.0f, {path, threads});
}

// At equal size these four kernels weigh the pixel itself fully and its neighbours 0. Bell, spline
// and Mitchell blur even at 1:1, so they are left out.
TEST(Resample, IdentityKernelsReproduceTheImage) {
    const Bitmap src = Noise(17, 11, PixelFormat::Bgr24, 1);
    for (FilterIndex f : {FilterBox, FilterTriangle, FilterHermite, FilterLanczos})
        for (Path p : {Path::Scalar, Path::Portable, Path::Avx2})
            EXPECT_EQ(FirstDifference(Resize(src, 17, 11, f, p), src), -1)
                << "filter " << int(f) << " path " << int(p);
}

// Holds because each sum is divided by the total of its own weights. The sizes mix enlarging on
// one axis with reducing on the other, and three different channel values would expose a swap.
TEST(Resample, ConstantStaysConstant) {
    const Bitmap src = Filled(37, 23, 10, 128, 250);
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{37, 23}, {100, 7}, {5, 60}, {1, 1}};
    for (FilterIndex f : kAllFilters)
        for (auto [w, h] : sizes)
            EXPECT_EQ(
                FirstDifference(Resize(src, w, h, f, Path::Scalar), Filled(w, h, 10, 128, 250)), -1)
                << "filter " << int(f) << " to " << w << "x" << h;
}

TEST(Resample, EdgesMirrorDifferently) {
    // One row 10, 20, ..., 90 with the bell kernel (weights 32, 192, 32): the left
    // neighbour of pixel 0 is pixel 1, the right neighbour of the last pixel is itself.
    Bitmap src(9, 1, PixelFormat::Bgr24);
    for (std::uint32_t x = 0; x < 9; ++x)
        src.row(0)[3 * x] = static_cast<std::uint8_t>(10 * (x + 1));
    for (Path p : {Path::Scalar, Path::Portable, Path::Avx2}) {
        const Bitmap out = Resize(src, 9, 1, FilterBell, p);
        // 3200 / 256 = 12.5, cut to 12. Repeating pixel 0 as its own left neighbour would give 11.
        EXPECT_EQ(out.row(0)[0], (32 * 20 + 192 * 10 + 32 * 20) / 256) << "path " << int(p);
        // 22720 / 256 = 88.75, cut to 88. Mirroring to pixel 7, as on the left, would give 87.
        EXPECT_EQ(out.row(0)[3 * 8], (32 * 80 + 192 * 90 + 32 * 90) / 256) << "path " << int(p);
        EXPECT_EQ(out.row(0)[3 * 4], 50) << "path " << int(p);
    }
}

// Target column x lies at x / 3 between the two source columns, so column 1 weighs them 2/3 and
// 1/3, or 171 and 85 of 256. Column 2 gives 171 * 255 / 256 = 170. Both rows are equal, so the
// vertical pass changes nothing.
TEST(Resample, TriangleTwoByTwoToFourByFour) {
    Bitmap src(2, 2, PixelFormat::Bgr24);
    src.row(0)[0] = 0;
    src.row(0)[3] = 255;
    src.row(1)[0] = 0;
    src.row(1)[3] = 255;
    const Bitmap out = Resize(src, 4, 4, FilterTriangle, Path::Scalar);
    // Column 1: (171 * 0 + 85 * 255) / 256; column 2 mirrors it.
    const std::uint8_t want[] = {0, 84, 170, 255};
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(out.row(y)[3 * x], want[x]) << "at " << x << "," << y;
}

TEST(Resample, OnePixelLines) {
    // A single column enlarged: every target pixel sees only that source pixel.
    Bitmap column = Filled(1, 3, 7, 7, 7);
    column.row(1)[0] = 200;
    const Bitmap wide = Resize(column, 25, 3, FilterLanczos, Path::Scalar);
    for (std::uint32_t x = 0; x < 25; ++x) EXPECT_EQ(wide.row(1)[3 * x], 200) << "at " << x;
    // Reduced to one pixel: ScaleX = 1/SW, a weighted mean of the whole line.
    const Bitmap src = Filled(8, 1, 100, 100, 100);
    const Bitmap one = Resize(src, 1, 1, FilterTriangle, Path::Scalar);
    EXPECT_EQ(one.row(0)[0], 100);
}

TEST(Resample, NegativeLobesAreClampedEachPass) {
    // A hard step enlarged with Lanczos rings below 0 and above 255.
    Bitmap src(8, 1, PixelFormat::Bgr24);
    for (std::uint32_t x = 4; x < 8; ++x) src.row(0)[3 * x] = 255;
    // The explicit radius of 3 must yield the weights Resize gets with its 0.0f, because the sums
    // below predict its output.
    const AxisWeights axis = ComputeAxisWeights(8, 29, FilterLanczos, 3.0f);
    const ContributorList list = MakeContributorList(axis);
    bool sawBelow = false, sawAbove = false;
    for (Path p : {Path::Scalar, Path::Portable, Path::Avx2}) {
        const Bitmap out = Resize(src, 29, 1, FilterLanczos, p);
        for (std::uint32_t i = 0; i < 29; ++i) {
            std::int32_t sum = 0, total = 0;
            // Items of target i fill the half-open range begin[i] to begin[i + 1].
            for (std::uint32_t k = list.begin[i]; k < list.begin[i + 1]; ++k) {
                sum += list.items[k].weight * src.row(0)[3 * list.items[k].position];
                total += list.items[k].weight;
            }
            // Division truncates toward zero, so a slightly negative sum gives 0 and is not
            // counted as an undershoot.
            const std::int32_t raw = sum / total;
            if (raw < 0) {
                sawBelow = true;
                EXPECT_EQ(out.row(0)[3 * i], 0) << "at " << i;
            }
            if (raw > 255) {
                sawAbove = true;
                EXPECT_EQ(out.row(0)[3 * i], 255) << "at " << i;
            }
        }
    }
    // Without this the clamping checks could pass by never running.
    EXPECT_TRUE(sawBelow && sawAbove);
}

TEST(Resample, ExtremeReductionGivesBlack) {
    const Bitmap src = Filled(1200, 1, 200, 200, 200);
    const Bitmap out = Resize(src, 2, 1, FilterBox, Path::Scalar);
    EXPECT_EQ(PixelAt(out, 0, 0), (PaletteEntry{0, 0, 0, 255}));
}

TEST(Resample, FastPathsEqualTheScalarPath) {
    struct Case {
        std::uint32_t sw, sh, tw, th;
        PixelFormat format;
    };
    const Case cases[] = {
        {64, 48, 64, 48, PixelFormat::Bgr24},   {64, 48, 200, 130, PixelFormat::Bgr24},
        {301, 207, 37, 29, PixelFormat::Bgr24}, {301, 207, 5, 3, PixelFormat::Bgra32},
        {3, 2, 50, 41, PixelFormat::Bgr24},     {1, 9, 13, 1, PixelFormat::Bgr24},
        {1000, 3, 2, 3, PixelFormat::Bgr24},    {50, 40, 51, 39, PixelFormat::Indexed8},
        {33, 17, 90, 8, PixelFormat::Rgb565},
    };
    unsigned seed = 7;
    for (const Case& c : cases) {
        // A new seed for each case; all filters and paths within a case share one source.
        const Bitmap src = Noise(c.sw, c.sh, c.format, seed++);
        for (FilterIndex f : kAllFilters) {
            const Bitmap want = Resize(src, c.tw, c.th, f, Path::Scalar);
            for (Path p : {Path::Portable, Path::Avx2})
                EXPECT_EQ(FirstDifference(Resize(src, c.tw, c.th, f, p, 1), want), -1)
                    << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " filter " << int(f)
                    << " path " << int(p);
        }
    }
}

TEST(Resample, ThreadedEqualsSingleThreaded) {
    const Bitmap src = Noise(640, 480, PixelFormat::Bgr24, 99);
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{173, 97}, {1280, 1024}};
    for (auto [w, h] : sizes) {
        // The reference uses the AVX2 path as well, so only the thread count differs. Neither
        // target height divides evenly by 7, which gives bands of unequal size.
        const Bitmap single = Resize(src, w, h, FilterLanczos, Path::Avx2, 1);
        for (unsigned threads : {2u, 7u, 16u})
            EXPECT_EQ(
                FirstDifference(Resize(src, w, h, FilterLanczos, Path::Avx2, threads), single), -1)
                << w << "x" << h << " on " << threads << " threads";
    }
}

// Pictures converted at once split the free processors; a machine taken by
// others still gets two threads, shared too.
TEST(ThreadLimit, FreeProcessorsSplitAmongConversionsRunningAtOnce) {
    struct Case {
        unsigned processors, busy, sharing, want;
    };
    // Shares round down: 15 for two gives 7, and 5 free for two gives 2. With 40 busy of 15 the
    // difference must not wrap round; the floor of two applies. A sharing count of 0 acts as 1,
    // and the result is never 0.
    const Case cases[] = {{15, 0, 1, 15}, {15, 0, 2, 7}, {15, 10, 2, 2}, {15, 40, 1, 2},
                          {2, 0, 2, 1},   {1, 0, 1, 1},  {4, 0, 0, 4},   {2, 0, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SharedThreadLimit(c.processors, c.busy, c.sharing), c.want)
            << c.processors << " processors, " << c.busy << " busy, " << c.sharing << " sharing";
    if (std::getenv("RASTREL_THREADS")) return;  // a fixed count is not shared
    // Both objects must stay alive through the check, as they stand for two conversions running at
    // once.
    const ProcessorShare one, other;
    // An upper bound only, since other load can lower the limit further; max covers a single
    // processor, where half is 0.
    EXPECT_LE(ThreadLimit(), std::max(1u, UsableProcessors() / 2));
}

// A process kept to some processors (taskset, a container) counts only those.
TEST(ThreadLimit, CountsTheProcessorsThisProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableProcessors(), unsigned(CPU_COUNT(&all)));
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor already allowed, as number 0 may not be in the set.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &all)) continue;
        CPU_SET(cpu, &one);
        break;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned kept = UsableProcessors();
    // The mask is restored before the result is judged, so a wrong count does not leave later
    // tests pinned to one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(kept, 1u);
}

TEST(QuotientByReciprocal, EqualsTruncatingDivisionNearEveryMultiple) {
    // The kernels' float form, one rounding in the fused multiply-add.
    auto viaReciprocal = [](std::int32_t sum, const resample_detail::QuotientByReciprocal& q) {
        // Clamping first turns negative sums into 0 and keeps large ones within cap.
        const std::int32_t s = std::clamp(sum, 0, q.cap);
        const auto v = static_cast<std::int32_t>(std::fmaf(float(s), q.reciprocal, q.bias));
        return std::min(v, 255);
    };
    long mismatches = 0;
    for (std::int32_t d = 1; d <= resample_detail::QuotientByReciprocal::kMaxDivisor; ++d) {
        const resample_detail::QuotientByReciprocal q(d);
        // A truncated quotient changes only at multiples, so errors would show beside them: d =
        // 10, k = 5 tries 49, 50, 51 and 55, expecting 4, 5, 5, 5. k = 0 adds the sum -1, and k
        // above 255 tests the upper clamp.
        for (std::int32_t k = 0; k <= 257; ++k)
            for (std::int32_t s : {k * d - 1, k * d, k * d + 1, k * d + d / 2})
                if (viaReciprocal(s, q) != FinishChannel(s, d) && mismatches++ < 5)
                    ADD_FAILURE() << s << " / " << d << ": have " << viaReciprocal(s, q) << " want "
                                  << int(FinishChannel(s, d));
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(resample_detail::QuotientByReciprocal(4097).exact);
    // A weight total of 0 is replaced by 256, so dividing stays defined and the pixel becomes 0,
    // the black of ExtremeReductionGivesBlack.
    EXPECT_EQ(resample_detail::QuotientByReciprocal(0).divisor, 256);
}

// Calls ResizeBitmapTo directly to run its default options. One zero side is enough for an empty
// result, even with a height of 5.
TEST(Resample, EmptySourceGivesWhiteAndZeroTargetNothing) {
    const Bitmap white = ResizeBitmapTo(Bitmap(), 3, 2, FilterLanczos);
    EXPECT_EQ(PixelAt(white, 2, 1), (PaletteEntry{255, 255, 255, 255}));
    const Bitmap none = ResizeBitmapTo(Filled(4, 4, 1, 2, 3), 0, 5, FilterLanczos);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace rastrel
