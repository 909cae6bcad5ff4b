// The orientation a JPEG photo asks for in its EXIF block.
#pragma once

#include <cstdint>
#include <span>

#include "core/orientation.h"

namespace rastrel {

// The Orientation tag (274) of the first IFD of the first "Exif" APP1 segment
// before the first scan. No such tag, a damaged block or a value outside 1..8
// give Upright: a bad tag never costs the picture.
Orientation JpegExifOrientation(std::span<const std::uint8_t> jpeg);

}  // namespace rastrel
