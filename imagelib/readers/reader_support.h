// Small helpers shared by the readers of simple raster formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "core/checked.h"
#include "core/errors.h"

namespace rastrel {

// 16-bit samples become 8-bit as v * 255 / 65535, truncated (65280 gives 254).
inline std::uint8_t Reduce16(std::uint32_t v) {
    return static_cast<std::uint8_t>(v * 255u / 65535u);
}

// Refuses, before anything is allocated, a picture whose data cannot fit in what
// is left of the file: `units` items of which each needs at least one byte per
// `perByte` items (1 for raw data, the longest run for run-length data).
inline void RequireData(const ByteReader& in, std::size_t units, std::size_t perByte) {
    if (perByte == 0) perByte = 1;
    if (in.remaining() < units / perByte) throw ReadError();
}

}  // namespace rastrel
