// Expected pictures stored next to the fixtures as binary PPM, PGM or PAM,
// written by independent decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace testpics {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // rows top-down; alpha 255 where the file has none
    const Rgba& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
// P5, P6 or P7 (GRAYSCALE, RGB, RGB_ALPHA, GRAYSCALE_ALPHA) with maxval 255.
Picture ParseNetpbm(const std::vector<std::uint8_t>& bytes);

// Root of the fixtures folder (tests run with the source tree as working folder).
std::string FixturePath(const std::string& relative);

// `bits`: how many high bits of each channel must agree (decoders widen short
// channels differently: shifting or replicating the bits).
// The first pixel that differs, in have/want form; empty when all match.
std::string FirstDifference(const rastrel::Bitmap& have, const Picture& want, bool withAlpha,
                            int bits = 8);

}  // namespace testpics
