/*
 * Pins the arithmetic of the resampling filters to worked numbers, from the kernel curves through
 * the scale of an axis to the integer weights of each target position. Weights are fixed-point
 * with 256 standing for 1. ComputeAxisWeights stores them in one flat array, which Window cuts up
 * by offset, and MakeContributorList turns them into lists. Positions that fall outside a line are
 * covered by the mirroring test.
 */
#include <gtest/gtest.h>

#include "resample/contributors.h"
#include "resample/filters.h"

namespace rastrel {
namespace {

using enum FilterIndex;

// Weights of one target position, zero weights included, as the window lists them.
std::vector<std::int32_t> Window(const AxisWeights& axis, std::uint32_t i) {
    // Entry i + 1 marks the end of window i, so offset must hold one entry more than there are
    // target positions.
    return {axis.weights.begin() + axis.offset[i], axis.weights.begin() + axis.offset[i + 1]};
}

std::vector<std::int32_t> NonZero(std::vector<std::int32_t> w) {
    std::erase(w, 0);
    return w;
}

TEST(FilterKernel, BreakpointsAndValues) {
    struct Case {
        FilterIndex filter;
        float x;
        float want;
    };
    // The box is half open, 0 at -0.5 but 1 at 0.5, so a source midway between two targets is not
    // counted twice. The other kernels are 0 where their support ends.
    const Case cases[] = {
        {FilterBox, -0.5f, 0.0f},
        {FilterBox, 0.5f, 1.0f},
        {FilterBox, 0.0f, 1.0f},
        {FilterTriangle, 1.0f, 0.0f},
        {FilterTriangle, -0.25f, 0.75f},
        {FilterHermite, 1.0f, 0.0f},
        {FilterHermite, 0.5f, 0.5f},
        {FilterBell, 0.0f, 0.75f},
        {FilterBell, 1.0f, 0.125f},
        {FilterBell, 1.5f, 0.0f},
        {FilterSpline, 2.0f, 0.0f},
        {FilterSpline, 1.0f, static_cast<float>(1.0 / 6.0)},
        {FilterLanczos, 0.0f, 1.0f},
        {FilterLanczos, 3.0f, 0.0f},
        {FilterMitchell, 2.0f, 0.0f},
        {FilterMitchell, 0.0f, static_cast<float>(16.0 / 3.0 / 6.0)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FilterKernel(c.filter, c.x), c.want)
            << "filter " << int(c.filter) << " at " << c.x;
}

// 0x105 has the low byte 5, which is Lanczos. -1 has the low byte 255, which names no filter.
TEST(FilterFromArgument, OnlyTheLowByteCounts) {
    EXPECT_EQ(FilterFromArgument(0x105), FilterLanczos);
    EXPECT_EQ(FilterFromArgument(6), FilterMitchell);
    EXPECT_EQ(FilterFromArgument(7), std::nullopt);
    EXPECT_EQ(FilterFromArgument(-1), std::nullopt);
}

TEST(AxisWeights, EqualSizeWindows) {
    struct Case {
        FilterIndex filter;
        std::vector<std::int32_t> want;  // non-zero weights of an inner pixel
    };
    // At equal size the kernel is sampled at whole distances, where the first four filters are 0
    // except at the centre. The others blur: Bell gives 0.125 and 0.75 of 256. Spline rounds 42.67
    // and 170.67 up, so its weights add up to 257 and are not normalised.
    const Case cases[] = {
        {FilterBox, {256}},
        {FilterTriangle, {256}},
        {FilterHermite, {256}},
        {FilterLanczos, {256}},
        {FilterBell, {32, 192, 32}},
        {FilterSpline, {43, 171, 43}},
        {FilterMitchell, {14, 228, 14}},
    };
    for (const Case& c : cases) {
        const AxisWeights axis = ComputeAxisWeights(9, 9, c.filter, DefaultRadius(c.filter));
        EXPECT_EQ(NonZero(Window(axis, 4)), c.want) << "filter " << int(c.filter);
    }
}

TEST(AxisWeights, ScaleFactors) {
    struct Case {
        std::uint32_t source, target;
        float want;
    };
    // With a length of 1 the factor is target / source. Otherwise the end pixels coincide and the
    // gaps count: 2 to 4 gives 3 / 1, and 5 to 3 gives 2 / 4.
    const Case cases[] = {
        {1, 7, 7.0f}, {7, 1, 1.0f / 7.0f}, {2, 4, 3.0f}, {5, 3, 0.5f}, {4, 4, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisScale(c.source, c.target), c.want) << c.source << " -> " << c.target;
}

TEST(AxisWeights, TriangleTwoToFour) {
    const AxisWeights axis = ComputeAxisWeights(2, 4, FilterTriangle, 1.0f);
    // Column 1 has its centre at 1/3: sources 0 and 1 weigh 2/3 and 1/3.
    EXPECT_EQ(axis.left[1], -1);
    // The window covers sources -1 to 2. 170.67 rounds to 171 and 85.33 to 85, so the total stays
    // at 256.
    EXPECT_EQ(Window(axis, 1), (std::vector<std::int32_t>{0, 171, 85, 0}));
    EXPECT_EQ(axis.total[1], 256);
}

TEST(AxisWeights, ExtremeReductionLeavesEmptyLists) {
    // Beyond about 512:1 every box and triangle weight rounds to 0.
    for (FilterIndex f : {FilterBox, FilterTriangle}) {
        // The scale is 1 / 1999, so even the largest weight is about 256 / 1999 = 0.13.
        const AxisWeights axis = ComputeAxisWeights(2000, 2, f, DefaultRadius(f));
        const ContributorList list = MakeContributorList(axis);
        EXPECT_TRUE(list.items.empty()) << "filter " << int(f);
    }
}

TEST(MirrorPosition, EdgesReflectDifferently) {
    struct Case {
        std::int64_t position;
        std::uint32_t length;
        std::uint32_t want;
    };
    // The left edge turns about pixel 0 without repeating it, so -1 gives 1. For 7 in a line of 3,
    // the reflection gives -2, which is clamped to 0.
    const Case cases[] = {
        {-1, 10, 1}, {-2, 10, 2}, {0, 10, 0},
        {9, 10, 9},  {10, 10, 9}, {11, 10, 8},  // right edge repeats the last pixel
        {-5, 3, 2},  {7, 3, 0},                 // beyond one reflection: clamped into the line
        {-1, 1, 0},  {1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MirrorPosition(c.position, c.length), c.want)
            << "position " << c.position << " in " << c.length;
}

}  // namespace
}  // namespace rastrel
