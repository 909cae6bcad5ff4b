// The seven resampling kernels. Each takes and returns a 32-bit float; the
// points where a value is rounded to 32 bits are part of the result, since the
// weights derived from them decide every output byte.
#pragma once

#include <cstdint>
#include <optional>

namespace rastrel {

enum class FilterIndex : std::uint8_t {
    FilterBox = 0,
    FilterTriangle = 1,
    FilterHermite = 2,
    FilterBell = 3,
    FilterSpline = 4,
    FilterLanczos = 5,
    FilterMitchell = 6,
};

inline constexpr int kFilterCount = 7;

// The filter for an index as callers pass it (only the low byte counts);
// nullopt for a byte outside 0..6.
std::optional<FilterIndex> FilterFromArgument(std::int32_t value);

float FilterKernel(FilterIndex filter, float x);
float DefaultRadius(FilterIndex filter);

}  // namespace rastrel
