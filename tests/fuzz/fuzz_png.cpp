// Feeds arbitrary bytes to the PNG reader; any outcome but a library error is a
// finding. Every other input has its chunk CRCs put right first, so that the
// mutations reach the decoder instead of stopping at the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "readers/readers.h"
#include "window_consumer.h"

namespace {

void FixCrcs(std::vector<std::uint8_t>& d) {
    std::size_t pos = 8;
    while (pos + 12 <= d.size()) {
        const std::size_t len = (std::size_t{d[pos]} << 24) | (std::size_t{d[pos + 1]} << 16) |
                                (std::size_t{d[pos + 2]} << 8) | d[pos + 3];
        if (len > d.size() - pos - 12) return;
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, d.data() + pos + 4, static_cast<uInt>(len + 4)));
        const std::size_t at = pos + 8 + len;
        d[at] = static_cast<std::uint8_t>(crc >> 24);
        d[at + 1] = static_cast<std::uint8_t>(crc >> 16);
        d[at + 2] = static_cast<std::uint8_t>(crc >> 8);
        d[at + 3] = static_cast<std::uint8_t>(crc);
        pos = at + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size > 0 && (data[size - 1] & 1)) FixCrcs(bytes);
    try {
        if (size > 0 && (data[size - 1] & 2)) {
            fuzzing::WindowConsumer rows;  // by the window, as a wallpaper is made
            rastrel::ReadPng({bytes, "fuzz.png"}, &rows);
            rows.Finish();
        } else {
            rastrel::ReadPng({bytes, "fuzz.png"});
        }
    } catch (const rastrel::Error&) {
    }
    return 0;
}
