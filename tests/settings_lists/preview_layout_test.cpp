/*
 * Checks the arithmetic behind the preview on plain pixel buffers, without a window: where a
 * picture lands in the view, the checkered background, scaling and block averaging. Pixels are
 * 32-bit values with the alpha in the top byte, passed as a pointer with width, height and row
 * length. The expected placements and small pictures are worked out by hand, while the scaling
 * filters are held to general properties that must be met exactly, pixel for pixel. Random input
 * uses a fixed seed, so a failure repeats.
 */
#include "settings/services/preview_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kestrine::settings {
namespace {

TEST(PreviewLayout, PlacementPerModeAndAlignment) {
    using M = PreviewScaleMode;
    using A = PreviewAlign;
    struct Case {
        int pw, ph;
        M mode;
        A align;
        double scale;
        // The rectangle as x, y, width, height, then whether the picture is tiled. Centring halves
        // the space left over: (200 - 100) / 2 = 50 and (120 - 50) / 2 = 35. Fit takes the smaller
        // ratio and also enlarges: min(200 / 100, 120 / 50) = 2 gives 200 x 100 at y = 10.
        PicturePlacement want;
    } cases[] = {
        // A 100 x 50 picture in a 200 x 120 view.
        {100, 50, M::ActualSize, A::TopLeft, 1, {{0, 0, 100, 50}, false}},
        {100, 50, M::ActualSize, A::Center, 1, {{50, 35, 100, 50}, false}},
        {100, 50, M::ActualSize, A::Tile, 1, {{0, 0, 100, 50}, true}},
        {100, 50, M::Stretch, A::Center, 1, {{0, 0, 200, 120}, false}},
        {100, 50, M::FreeScale, A::Center, 0.29, {{85, 53, 29, 14}, false}},
        {100, 50, M::FreeScale, A::TopLeft, 5, {{0, 0, 500, 250}, false}},
        {100, 50, M::Fit, A::Center, 1, {{0, 10, 200, 100}, false}},
        // Larger than the view: the middle shows, the offset negative.
        {400, 400, M::ActualSize, A::Center, 1, {{-100, -140, 400, 400}, false}},
        {400, 400, M::Fit, A::Center, 1, {{40, 0, 120, 120}, false}},
        // Halves round to even: 25 * 0.5 = 12.5 -> 12, 75 * 0.5 = 37.5 -> 38.
        {25, 75, M::FreeScale, A::TopLeft, 0.5, {{0, 0, 12, 38}, false}},
        // Never below one pixel.
        {10, 10, M::FreeScale, A::TopLeft, 0.05, {{0, 0, 1, 1}, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlacePicture(c.pw, c.ph, 200, 120, c.mode, c.align, c.scale), c.want)
            << c.pw << "x" << c.ph << " mode " << static_cast<int>(c.mode) << " align "
            << static_cast<int>(c.align) << " scale " << c.scale;
    }
    // A picture without size gets the default placement, even in Fit, where the ratio would
    // otherwise need a division by zero.
    EXPECT_EQ(PlacePicture(0, 0, 200, 120, M::Fit, A::Center, 1), PicturePlacement{});
}

TEST(PreviewLayout, CheckerBoardStartsGreyAndAlternatesEveryEightPixels) {
    // Neither side is a multiple of eight, so the squares at the right and bottom edges are cut
    // off. A pixel is grey when x / 8 + y / 8 is even: (19, 17) gives 2 + 2, (8, 0) gives 1 + 0
    // and is white.
    std::vector<std::uint32_t> buffer(std::size_t{20} * 18);
    FillCheckerBoard(buffer.data(), 20, 18, 20);
    auto at = [&](int x, int y) {
        return buffer[static_cast<std::size_t>(y) * 20 + static_cast<std::size_t>(x)];
    };
    EXPECT_EQ(at(0, 0), 0xFFB0B0B0u);
    EXPECT_EQ(at(7, 7), 0xFFB0B0B0u);
    EXPECT_EQ(at(8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(0, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at(8, 8), 0xFFB0B0B0u);
    EXPECT_EQ(at(19, 17), 0xFFB0B0B0u);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(at(x, y), CheckerPixel(x, y)) << x << "," << y;
    }
}

std::vector<std::uint32_t> Noise(int w, int h) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    // The alpha is forced to opaque; the colours stay random.
    for (auto& p : pixels) p = random() | 0xFF000000u;
    return pixels;
}

// The tests below loop over this list, so a filter added to the enumeration is covered only once
// it is entered here.
constexpr StretchFilter kAllFilters[] = {
    StretchFilter::Nearest, StretchFilter::Draft,   StretchFilter::Linear,  StretchFilter::Cosine,
    StretchFilter::Spline,  StretchFilter::Lanczos, StretchFilter::Mitchell};

TEST(PreviewLayout, EveryFilterKeepsAConstantPictureAndAnIdentityScale) {
    const std::vector<std::uint32_t> flat(std::size_t{37} * 23, 0xFF336699u);
    const auto noise = Noise(37, 23);
    for (const StretchFilter f : kAllFilters) {
        // One reduction, the original size and one enlargement. A flat colour survives only if the
        // weights for each target pixel add up to one, also at the edges, where part of the kernel
        // falls outside the picture.
        for (const auto& size : {std::pair{11, 7}, std::pair{37, 23}, std::pair{90, 61}}) {
            std::vector<std::uint32_t> out(static_cast<std::size_t>(size.first * size.second));
            ScalePicture({flat.data(), 37, 23, 37}, size.first, size.second,
                         {0, 0, size.first, size.second}, f, out.data(), size.first);
            for (const auto p : out) ASSERT_EQ(p, 0xFF336699u) << static_cast<int>(f);
        }
        // At its own size every kernel is zero at the neighbours, except the smoothing
        // B-spline and Mitchell ones.
        if (f == StretchFilter::Spline || f == StretchFilter::Mitchell) continue;
        std::vector<std::uint32_t> same(noise.size());
        ScalePicture({noise.data(), 37, 23, 37}, 37, 23, {0, 0, 37, 23}, f, same.data(), 37);
        EXPECT_EQ(same, noise) << static_cast<int>(f);
    }
}

TEST(PreviewLayout, AWindowIsThatPartOfTheWholeScaledPicture) {
    const auto noise = Noise(64, 48);
    const PixelView view{noise.data(), 64, 48, 64};
    for (const StretchFilter f : kAllFilters) {
        for (const auto& size : {std::pair{150, 113}, std::pair{20, 15}}) {
            const auto [w, h] = size;
            std::vector<std::uint32_t> whole(static_cast<std::size_t>(w * h));
            ScalePicture(view, w, h, {0, 0, w, h}, f, whole.data(), w);
            // For 150 x 113 the window is {50, 28, 75, 56}, so its first pixel must equal pixel
            // (50, 28) of the whole. This holds only if source positions are computed from the
            // full target size and the window's offset, not from the window alone.
            const PixelRect window{w / 3, h / 4, w / 2, h / 2};
            std::vector<std::uint32_t> part(static_cast<std::size_t>(window.width * window.height));
            ScalePicture(view, w, h, window, f, part.data(), window.width);
            for (int y = 0; y < window.height; ++y) {
                for (int x = 0; x < window.width; ++x) {
                    ASSERT_EQ(part[static_cast<std::size_t>(y * window.width + x)],
                              whole[static_cast<std::size_t>((y + window.y) * w + x + window.x)])
                        << "filter " << static_cast<int>(f) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(PreviewLayout, NearestPicksTheCoveringSourcePixel) {
    const std::vector<std::uint32_t> two = {0xFF000001u, 0xFF000002u};
    std::vector<std::uint32_t> out(4);
    // Target centres map to (x + 0.5) * 2 / 4 = 0.25, 0.75, 1.25 and 1.75, so each source pixel
    // covers two targets.
    ScalePicture({two.data(), 2, 1, 2}, 4, 1, {0, 0, 4, 1}, StretchFilter::Nearest, out.data(), 4);
    EXPECT_EQ(out,
              (std::vector<std::uint32_t>{0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u}));
}

TEST(PreviewLayout, BoxReductionAveragesBlocksIncludingPartialOnes) {
    // 3 x 2 picture, factor 2: blocks of 4 and 2 pixels.
    const std::vector<std::uint32_t> pixels = {0xFF000000u, 0xFF000004u, 0xFF0000F0u,
                                               0xFF000008u, 0xFF00000Cu, 0xFF0000FFu};
    // The width rounds up, 3 / 2 to 2. The first block averages 0, 4, 8 and 12 to 6. The second is
    // divided by the two pixels it really has; dividing by four would darken the edge.
    const ReducedPicture reduced = BoxReduce({pixels.data(), 3, 2, 3}, 2);
    ASSERT_EQ(reduced.width, 2);
    ASSERT_EQ(reduced.height, 1);
    EXPECT_EQ(reduced.pixels[0], 0xFF000006u);
    EXPECT_EQ(reduced.pixels[1], 0xFF0000F8u);  // (240 + 255) / 2 rounded
}

}  // namespace
}  // namespace kestrine::settings
