// Weights of one resampling pass, computed once per axis: for every target
// position the window of source positions around its centre with an integer
// weight in 1/256 for each.
#pragma once

#include <cstdint>
#include <vector>

#include "resample/filters.h"

namespace rastrel {

// The window of every target position, zero weights kept, positions not yet
// mirrored. Window i covers source positions left[i] .. left[i] + size(i) - 1.
struct AxisWeights {
    std::uint32_t sourceLength = 0;
    std::uint32_t targetLength = 0;
    std::vector<std::int32_t> left;
    std::vector<std::uint32_t> offset;  // into weights; offset[targetLength] ends the last
    std::vector<std::int32_t> weights;
    std::vector<std::int32_t> total;  // sum of each window's weights
    std::int32_t minLeft = 0;         // smallest and largest position of any window
    std::int32_t maxRight = -1;

    std::uint32_t size(std::uint32_t i) const { return offset[i + 1] - offset[i]; }
};

// 32-bit float scale of one axis: maps the first and last pixel centres onto
// each other unless either side is a single pixel.
float AxisScale(std::uint32_t sourceLength, std::uint32_t targetLength);

// Both lengths must be non-zero; radius is the filter's radius (not 0).
AxisWeights ComputeAxisWeights(std::uint32_t sourceLength, std::uint32_t targetLength,
                               FilterIndex filter, float radius);

// A source position brought into the line: reflected once (about pixel 0 on the
// left, which is not repeated; about the border on the right, which repeats the
// last pixel), then clamped for windows wider than the line.
std::uint32_t MirrorPosition(std::int64_t position, std::uint32_t length);

// The contributor lists proper: only non-zero weights, positions mirrored, in
// ascending order of the unmirrored position.
struct Contributor {
    std::int32_t weight;
    std::uint32_t position;
};
struct ContributorList {
    std::vector<std::uint32_t> begin;  // entry i is items[begin[i] .. begin[i + 1])
    std::vector<Contributor> items;
};
ContributorList MakeContributorList(const AxisWeights& axis);

// The channel value of a finished sum: divided by the total with truncation
// toward zero (by 256 when the total is 0), clamped to 0..255.
inline std::uint8_t FinishChannel(std::int32_t sum, std::int32_t total) {
    const std::int32_t v = total != 0 ? sum / total : sum / 256;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace rastrel
