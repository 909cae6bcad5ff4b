// Entry points of the format readers. Each takes the whole file and returns the
// first picture, rows top-down; an empty Bitmap is the "empty image" result.
// Errors: GraphicError, ReadError (past the end of the data).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace rastrel {

class PictureFile;

struct ReadSource {
    std::span<const std::uint8_t> data;
    std::string path;  // for readers that consult a companion file (.cut → .pal)
    // When set, `data` holds only the file's first bytes and a reader that can
    // takes the rest from here in pieces (PNG).
    const PictureFile* file = nullptr;
};

// The layout of the rows a reader hands to a RowConsumer: final pixels, top-down.
struct RowLayout {
    std::uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Bgr24;
    std::vector<PaletteEntry> palette;  // for the palette formats
};

// Takes a picture's rows while a reader decodes them into room it lends, so
// that the whole picture is never held. Called on the reading thread; errors
// it raises end the decoding.
class RowConsumer {
  public:
    // The picture about to be decoded. False: the whole picture is wanted after
    // all, and the reader decodes it as usual.
    virtual bool Begin(const RowLayout& layout) = 0;
    // Room for the next rows: at most `wanted`, at least one.
    virtual std::span<std::uint8_t* const> Lend(std::uint32_t wanted) = 0;
    // The first `count` rows of the last Lend are written.
    virtual void Written(std::uint32_t count) = 0;

  protected:
    ~RowConsumer() = default;
};

Bitmap ReadBmp(const ReadSource& src);
// With a consumer that takes the picture's rows, they go there and the result
// is an empty Bitmap; otherwise (or when it declines) the whole picture.
// Pictures that must be turned after decoding are never handed out by rows.
Bitmap ReadJpeg(const ReadSource& src, RowConsumer* consumer = nullptr);
Bitmap ReadPng(const ReadSource& src, RowConsumer* consumer = nullptr);
// The same from an open file, read in pieces as the rows need them.
Bitmap ReadPng(const PictureFile& file, const std::string& path, RowConsumer* consumer = nullptr);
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

// Through the system's codec libraries, opened when first needed. Pictures of
// more than `maxPixels` are refused before the codec allocates for them (the
// fuzz targets ask for less than the default, kCodecMaxPixels). A consumer is
// used as by ReadJpeg, for the still pictures of WebP and JPEG XL.
Bitmap ReadWebp(const ReadSource& src, std::uint64_t maxPixels);
Bitmap ReadWebp(const ReadSource& src, std::uint64_t maxPixels, RowConsumer* consumer);
Bitmap ReadAvif(const ReadSource& src, std::uint64_t maxPixels);
Bitmap ReadHeif(const ReadSource& src, std::uint64_t maxPixels);
Bitmap ReadJxl(const ReadSource& src, std::uint64_t maxPixels);
Bitmap ReadJxl(const ReadSource& src, std::uint64_t maxPixels, RowConsumer* consumer);

}  // namespace rastrel
