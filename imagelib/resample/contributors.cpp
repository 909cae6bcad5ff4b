/*
 * Turns two lengths and a filter into the integer weights of one axis. ComputeAxisWeights takes
 * the scale from AxisScale, lays a window around each target's centre and samples FilterKernel
 * across it; windows are stored end to end and may reach outside the line. MakeContributorList
 * condenses that result, dropping zeros and bringing positions inside through MirrorPosition.
 */
#include "resample/contributors.h"

#include <algorithm>
#include <cmath>

namespace rastrel {

float AxisScale(std::uint32_t sourceLength, std::uint32_t targetLength) {
    // Division of numbers below 2^24 rounded through double equals the 32-bit
    // quotient, so the order of roundings does not matter here.
    if (sourceLength == 1 || targetLength == 1) {
        // With a single pixel on either side the formula below would give a scale of 0 or divide
        // by zero.
        return static_cast<float>(double(targetLength) / double(sourceLength));
    }
    return static_cast<float>(double(targetLength - 1) / double(sourceLength - 1));
}

AxisWeights ComputeAxisWeights(std::uint32_t sourceLength, std::uint32_t targetLength,
                               FilterIndex filter, float radius) {
    AxisWeights axis;
    axis.sourceLength = sourceLength;
    axis.targetLength = targetLength;
    axis.left.resize(targetLength);
    axis.offset.resize(std::size_t{targetLength} + 1);
    axis.total.resize(targetLength);

    const float scale = AxisScale(sourceLength, targetLength);
    const bool reduce = scale < 1.0f;
    // Shrinking stretches the window: 9 to 5 pixels gives scale 0.5, so radius 1 becomes 2 and
    // target 1, centred on 2, covers positions 0 to 4.
    const float width = reduce ? static_cast<float>(double(radius) / scale) : radius;
    axis.minLeft = INT32_MAX;
    axis.maxRight = INT32_MIN;
    for (std::uint32_t i = 0; i < targetLength; ++i) {
        const float center = static_cast<float>(double(i) / scale);
        const auto left = static_cast<std::int32_t>(std::floor(double(center) - width));
        const auto right = static_cast<std::int32_t>(std::ceil(double(center) + width));
        axis.left[i] = left;
        axis.offset[i] = static_cast<std::uint32_t>(axis.weights.size());
        axis.minLeft = std::min(axis.minLeft, left);
        axis.maxRight = std::max(axis.maxRight, right);
        std::int32_t total = 0;
        for (std::int32_t j = left; j <= right; ++j) {
            double w;
            if (reduce) {
                const float g = static_cast<float>((double(center) - j) * scale);
                // The extra factor scale offsets the larger number of taps: the triangle filter in
                // that example yields 0, 64, 128, 64, 0.
                w = double(FilterKernel(filter, g)) * scale * 256.0;
            } else {
                const float g = static_cast<float>(double(center) - j);
                w = double(FilterKernel(filter, g)) * 256.0;
            }
            // nearbyint rounds halves to even in the default rounding mode.
            const auto weight = static_cast<std::int32_t>(std::nearbyint(w));
            axis.weights.push_back(weight);
            total += weight;
        }
        // Rounding can leave this sum off 256, so FinishChannel divides by it.
        axis.total[i] = total;
    }
    axis.offset[targetLength] = static_cast<std::uint32_t>(axis.weights.size());
    return axis;
}

std::uint32_t MirrorPosition(std::int64_t position, std::uint32_t length) {
    const std::int64_t n = length;
    std::int64_t p = position;
    if (p < 0) {
        p = -p;
    } else if (p >= n) {
        // For length 5, position 5 becomes 4 and 6 becomes 3, while -2 became 2 above.
        p = 2 * n - 1 - p;
    }
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(p, 0, n - 1));
}

ContributorList MakeContributorList(const AxisWeights& axis) {
    ContributorList list;
    list.begin.reserve(std::size_t{axis.targetLength} + 1);
    for (std::uint32_t i = 0; i < axis.targetLength; ++i) {
        list.begin.push_back(static_cast<std::uint32_t>(list.items.size()));
        for (std::uint32_t k = 0; k < axis.size(i); ++k) {
            const std::int32_t w = axis.weights[axis.offset[i] + k];
            // A window with only zero weights leaves an empty range, begin[i] equal to begin[i +
            // 1].
            if (w == 0) continue;
            list.items.push_back(
                {w, MirrorPosition(std::int64_t{axis.left[i]} + k, axis.sourceLength)});
        }
    }
    list.begin.push_back(static_cast<std::uint32_t>(list.items.size()));
    return list;
}

}  // namespace rastrel
