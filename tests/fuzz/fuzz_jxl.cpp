// Feeds arbitrary bytes to the JPEG XL reader (through the system's codec library);
// any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "readers/readers.h"
#include "window_consumer.h"

namespace {

// Larger pictures are valid but only cost memory and time here.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        if (size > 0 && (data[size - 1] & 1)) {
            fuzzing::WindowConsumer rows;  // by the window, as a wallpaper is made
            rastrel::ReadJxl({{data, size}, "fuzz.jxl"}, kFuzzMaxPixels, &rows);
            rows.Finish();
        } else {
            rastrel::ReadJxl({{data, size}, "fuzz.jxl"}, kFuzzMaxPixels);
        }
    } catch (const rastrel::Error&) {
    }
    return 0;
}
