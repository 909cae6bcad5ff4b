// Overflow-checked size arithmetic for everything a file can influence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/errors.h"

namespace rastrel {

// Largest number of pixel bytes a decoded picture may need; larger pictures are
// refused before anything is allocated.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;  // 1 GiB
// Largest width or height of any picture.
inline constexpr std::uint32_t kMaxDimension = 1u << 18;

inline std::optional<std::size_t> CheckedMul(std::size_t a, std::size_t b) {
    std::size_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}
inline std::optional<std::size_t> CheckedAdd(std::size_t a, std::size_t b) {
    std::size_t r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// a * b, or the invalid-image error of `format` on overflow.
inline std::size_t MulOrThrow(std::size_t a, std::size_t b, const std::string& format) {
    auto r = CheckedMul(a, b);
    if (!r) ThrowTooLarge(format);
    return *r;
}
inline std::size_t AddOrThrow(std::size_t a, std::size_t b, const std::string& format) {
    auto r = CheckedAdd(a, b);
    if (!r) ThrowTooLarge(format);
    return *r;
}

}  // namespace rastrel
