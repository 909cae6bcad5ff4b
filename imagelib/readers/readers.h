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

// Told about a picture while a reader decodes it, so that work on it can start
// early: once when its rows exist (size and format final, pixel memory fixed,
// rows written top-down), then as rows are finished, and when decoding fails
// (before the rows are released). Called on the reading thread; must not throw.
class RowListener {
  public:
    virtual void PictureStarted(const Bitmap& picture) noexcept = 0;
    virtual void RowsDecoded(std::uint32_t rows) noexcept = 0;
    virtual void PictureAbandoned() noexcept = 0;

  protected:
    ~RowListener() = default;
};

Bitmap ReadBmp(const ReadSource& src);
// Reports colour pictures to `listener` while decoding them.
Bitmap ReadJpeg(const ReadSource& src, RowListener* listener = nullptr);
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
