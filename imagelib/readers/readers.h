// Entry points of the format readers. Each takes the whole file and returns the
// first picture, rows top-down; an empty Bitmap is the "empty image" result.
// Errors: GraphicError, ReadError (past the end of the data).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/bitmap.h"

namespace rastrel {

struct ReadSource {
    std::span<const std::uint8_t> data;
    std::string path;  // for readers that consult a companion file (.cut → .pal)
};

Bitmap ReadBmp(const ReadSource& src);
Bitmap ReadJpeg(const ReadSource& src);
Bitmap ReadPng(const ReadSource& src);
Bitmap ReadGif(const ReadSource& src);
Bitmap ReadTiff(const ReadSource& src);
Bitmap ReadEps(const ReadSource& src);
Bitmap ReadTarga(const ReadSource& src);
Bitmap ReadPcx(const ReadSource& src);
Bitmap ReadPcd(const ReadSource& src);
Bitmap ReadPpm(const ReadSource& src);
Bitmap ReadCut(const ReadSource& src);
Bitmap ReadRla(const ReadSource& src);
Bitmap ReadSgi(const ReadSource& src);
Bitmap ReadPsd(const ReadSource& src);
Bitmap ReadPsp(const ReadSource& src);
Bitmap ReadAutodesk(const ReadSource& src);

}  // namespace rastrel
