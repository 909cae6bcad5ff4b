// Expected pixels of a fixture, as an independent decoder wrote them (PAM).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace kestrine_test {

struct Pam {
    std::uint32_t width = 0, height = 0, depth = 0, maxval = 0;
    std::vector<std::uint8_t> rgba;  // 8-bit, 16-bit samples reduced as v * 255 / 65535
    bool hasAlpha() const { return depth == 2 || depth == 4; }
};

Pam ReadPam(const std::string& path);

// Empty when the bitmap shows the PAM's pixels within `tolerance` per channel,
// else the first difference in have/want form. Alpha is compared when both carry it.
std::string ComparePixels(const rastrel::Bitmap& bmp, const Pam& want, int tolerance = 0);

std::vector<std::uint8_t> FileBytes(const std::string& path);

}  // namespace kestrine_test
