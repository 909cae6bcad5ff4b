// Feeds arbitrary bytes to the PCX, portable map, SGI, Dr. Halo, Autodesk, RLA and
// Photo CD readers: the first byte picks the reader, the rest is the file. Any
// outcome but a library error is a finding.
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "readers/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using Reader = rastrel::Bitmap (*)(const rastrel::ReadSource&);
    static constexpr Reader kReaders[] = {rastrel::ReadPcx, rastrel::ReadPpm,      rastrel::ReadSgi,
                                          rastrel::ReadCut, rastrel::ReadAutodesk, rastrel::ReadRla,
                                          rastrel::ReadPcd};
    const Reader read = kReaders[data[0] % (sizeof kReaders / sizeof kReaders[0])];
    try {
        read({{data + 1, size - 1}, ""});
    } catch (const rastrel::Error&) {
    }
    return 0;
}
