// Feeds arbitrary bytes to the BMP reader; any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/errors.h"
#include "readers/readers.h"

namespace {

// Pictures above this many pixels are valid but only cost memory and time here.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 24;

std::uint32_t Le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool TooLarge(const std::uint8_t* data, std::size_t size) {
    if (size < 26) return false;
    std::uint64_t w, h;
    if (Le(data + 14, 4) == 12) {
        w = Le(data + 18, 2);
        h = Le(data + 20, 2);
    } else {
        w = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(data + 18, 4))));
        h = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(data + 22, 4))));
    }
    return w * h > kFuzzMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (TooLarge(data, size)) return 0;
    try {
        rastrel::ReadBmp({{data, size}, "fuzz.bmp"});
    } catch (const rastrel::Error&) {
    }
    return 0;
}
