/*
 * Evaluates the resampling kernels, with FilterKernel choosing one by index. Each kernel is zero
 * beyond the distance DefaultRadius gives for it, so a window of that radius loses no weight.
 * Intermediate casts to float are deliberate steps of the arithmetic: removing or moving one can
 * change a rounded weight.
 */
#include "resample/filters.h"

#include <cmath>
#include <numbers>

namespace rastrel {
namespace {

// Everything between the named 32-bit roundings is evaluated in double.
float Box(float x) {
    // Half open, so a centre midway between two pixels takes just one: centre 2.5 gives 0.5 for
    // pixel 2, which counts, and -0.5 for pixel 3, which doesn't.
    return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float Triangle(float x) {
    const double a = std::fabs(x);
    return a < 1.0 ? static_cast<float>(1.0 - a) : 0.0f;
}

float Hermite(float x) {
    const double a = std::fabs(x);
    return a < 1.0 ? static_cast<float>((2.0 * a - 3.0) * a * a + 1.0) : 0.0f;
}

float Bell(float x) {
    const double a = std::fabs(x);
    if (a < 0.5) return static_cast<float>(0.75 - a * a);
    if (a < 1.5) {
        // Negative here, but only its square is used; both pieces give 0.5 at a = 0.5.
        const double t = static_cast<float>(a - 1.5);
        return static_cast<float>(0.5 * t * t);
    }
    return 0.0f;
}

float Spline(float x) {
    const double a = std::fabs(x);
    if (a < 1.0) {
        const double t = static_cast<float>(a * a);
        return static_cast<float>(0.5 * t * a - t + 2.0 / 3.0);
    }
    if (a < 2.0) {
        // The pieces meet at a = 1, where both give 1/6.
        const double b = static_cast<float>(2.0 - a);
        return static_cast<float>(b * b * b / 6.0);
    }
    return 0.0f;
}

double Sinc(double v) {
    // The limit at zero, where the quotient would be 0/0.
    if (v == 0.0) return 1.0;
    const double w = static_cast<float>(v * std::numbers::pi);
    return std::sin(w) / w;
}

float Lanczos(float x) {
    const double a = std::fabs(x);
    if (a >= 3.0) return 0.0f;
    const double third = static_cast<float>(a / 3.0);
    return static_cast<float>(Sinc(a) * Sinc(third));
}

float Mitchell(float x) {
    const double a = std::fabs(x);
    const double t = static_cast<float>(a * a);
    if (a < 1.0) {
        const double p = static_cast<float>(7.0 * a * t - 12.0 * t + 16.0 / 3.0);
        return static_cast<float>(p / 6.0);
    }
    if (a < 2.0) {
        // This outer piece dips below zero: a = 1.5 gives about -0.035, a weight of -9 when
        // enlarging, so sums can leave 0..255.
        const double p = static_cast<float>(-7.0 / 3.0 * a * t + 12.0 * t - 20.0 * a + 32.0 / 3.0);
        return static_cast<float>(p / 6.0);
    }
    return 0.0f;
}

}  // namespace

std::optional<FilterIndex> FilterFromArgument(std::int32_t value) {
    // Higher bits are dropped: 261 (0x105) selects index 5, while -1 becomes 255 and is rejected.
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    if (low >= kFilterCount) return std::nullopt;
    return static_cast<FilterIndex>(low);
}

float FilterKernel(FilterIndex filter, float x) {
    switch (filter) {
        case FilterIndex::FilterBox:
            return Box(x);
        case FilterIndex::FilterTriangle:
            return Triangle(x);
        case FilterIndex::FilterHermite:
            return Hermite(x);
        case FilterIndex::FilterBell:
            return Bell(x);
        case FilterIndex::FilterSpline:
            return Spline(x);
        case FilterIndex::FilterLanczos:
            return Lanczos(x);
        case FilterIndex::FilterMitchell:
            return Mitchell(x);
    }
    // Reached only by a value outside the enumerators.
    return 0.0f;
}

float DefaultRadius(FilterIndex filter) {
    switch (filter) {
        case FilterIndex::FilterBox:
            return 0.5f;
        case FilterIndex::FilterTriangle:
        case FilterIndex::FilterHermite:
            return 1.0f;
        case FilterIndex::FilterBell:
            return 1.5f;
        case FilterIndex::FilterSpline:
        case FilterIndex::FilterMitchell:
            return 2.0f;
        case FilterIndex::FilterLanczos:
            return 3.0f;
    }
    return 1.0f;
}

}  // namespace rastrel
