// Feeds arbitrary bytes to the GIF reader; any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "readers/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        rastrel::ReadGif({{data, size}, "fuzz.gif"});
    } catch (const rastrel::Error&) {
    }
    return 0;
}
