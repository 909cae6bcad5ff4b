// The largest picture any JPEG frame header in some bytes declares, so that a
// fuzz target can pass over pictures that are valid but only cost memory and
// time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Any frame header (SOF0-SOF15 but DHT, JPG and DAC) declaring more than
// `maxPixels`.
inline bool JpegTooLarge(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF) continue;
        const std::uint8_t m = data[i + 1];
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        const std::uint64_t h = (data[i + 5] << 8) | data[i + 6];
        const std::uint64_t w = (data[i + 7] << 8) | data[i + 8];
        if (w * h > maxPixels) return true;
    }
    return false;
}

}  // namespace fuzzing
