// Writing a bitmap as a BMP file.
#pragma once

#include <string>

#include "core/bitmap.h"

namespace rastrel {

// A plain BMP of a 24- or 32-bit bitmap (no masks, no compression, rows
// bottom-up). The file is written beside its final name and then renamed over
// it, so a reader sees the old file or the whole new one. Raises
// "EFCreateError" when it cannot be created or written.
void WriteBmpFile(const Bitmap& bitmap, const std::string& path);

}  // namespace rastrel
