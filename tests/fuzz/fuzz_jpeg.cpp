// Feeds arbitrary bytes to the JPEG reader; any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "readers/readers.h"
#include "window_consumer.h"

namespace {

// Pictures above this many pixels are valid but only cost memory and time here.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 22;

// Any frame header (SOF0-SOF15 but DHT, JPG and DAC) declaring a large picture.
bool TooLarge(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF) continue;
        const std::uint8_t m = data[i + 1];
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        const std::uint64_t h = (data[i + 5] << 8) | data[i + 6];
        const std::uint64_t w = (data[i + 7] << 8) | data[i + 8];
        if (w * h > kFuzzMaxPixels) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (TooLarge(data, size)) return 0;
    try {
        if (size > 0 && (data[size - 1] & 1)) {
            fuzzing::WindowConsumer rows;  // by the window, as a wallpaper is made
            rastrel::ReadJpeg({{data, size}, "fuzz.jpg"}, &rows);
            rows.Finish();
        } else {
            rastrel::ReadJpeg({{data, size}, "fuzz.jpg"});
        }
    } catch (const rastrel::Error&) {
    }
    return 0;
}
