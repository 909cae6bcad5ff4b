// Feeds arbitrary bytes to the Targa reader; any outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "readers/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        rastrel::ReadTarga({{data, size}, ""});
    } catch (const rastrel::Error&) {
    }
    return 0;
}
