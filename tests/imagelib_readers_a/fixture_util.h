// Helpers shared by the reader tests: fixture files and reference pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace rastrel::test {

std::string FixturePath(const std::string& relative);
std::vector<std::uint8_t> FixtureBytes(const std::string& relative);

// A netpbm picture (P5, P6 or P7) with every sample taken to 8 bits: maxval
// 65535 as v * 255 / 65535 truncated, others as v * 255 / maxval.
struct Reference {
    std::uint32_t width = 0, height = 0;
    int channels = 0;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> samples;
};
Reference LoadNetpbm(const std::string& path);

// Empty when equal, else a description of the first difference. Alpha is
// compared only when both sides carry it.
std::string CompareToReference(const Bitmap& bmp, const Reference& ref, int tolerance = 0);

// Every prefix of `bytes` (in `step`s) is fed to `read`; it must return or
// raise a library error, never crash. Returns how many prefixes decoded.
int TruncationSweep(const std::vector<std::uint8_t>& bytes, std::size_t step,
                    const std::function<void(const std::vector<std::uint8_t>&)>& read);

// Big-endian helpers for building files byte by byte.
void PutU32be(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutU16le(std::vector<std::uint8_t>& out, std::uint16_t v);
void PutU32le(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace rastrel::test
