// Feeds arbitrary bytes to the JPEG reader; any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "jpeg_size.h"
#include "readers/readers.h"
#include "window_consumer.h"

namespace {

// Pictures above this many pixels are valid but only cost memory and time here.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzzing::JpegTooLarge(data, size, kFuzzMaxPixels)) return 0;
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
