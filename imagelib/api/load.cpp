#include "api/load.h"

#include "api/registry.h"
#include "core/byte_reader.h"
#include "core/errors.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

Bitmap Decode(ReaderKind kind, const ReadSource& src, RowConsumer* consumer) {
    switch (kind) {
        case ReaderKind::Bmp:
            return ReadBmp(src);
        case ReaderKind::Jpeg:
            return ReadJpeg(src, consumer);
        case ReaderKind::Targa:
            return ReadTarga(src);
        case ReaderKind::Tiff:
            return ReadTiff(src);
        case ReaderKind::Eps:
            return ReadEps(src);
        case ReaderKind::Pcx:
            return ReadPcx(src);
        case ReaderKind::Rla:
            return ReadRla(src);
        case ReaderKind::Sgi:
            return ReadSgi(src);
        case ReaderKind::Psd:
            return ReadPsd(src);
        case ReaderKind::Ppm:
            return ReadPpm(src);
        case ReaderKind::Autodesk:
            return ReadAutodesk(src);
        case ReaderKind::Pcd:
            return ReadPcd(src);
        case ReaderKind::Gif:
            return ReadGif(src);
        case ReaderKind::Cut:
            return ReadCut(src);
        case ReaderKind::Psp:
            return ReadPsp(src);
        case ReaderKind::Png:
            return ReadPng(src, consumer);
        case ReaderKind::Webp:
            return ReadWebp(src, kCodecMaxPixels, consumer);
        case ReaderKind::Avif:
            return ReadAvif(src, kCodecMaxPixels);
        case ReaderKind::Heif:
            return ReadHeif(src, kCodecMaxPixels);
        case ReaderKind::Jxl:
            // Whole: libjxl 0.7 keeps a frame of its own behind the pixel
            // callback, so rows cost more than the picture (24 MP: 390 MB
            // against 160 MB, and slower).
            return ReadJxl(src, kCodecMaxPixels);
        // Icons and metafiles are pictures of another kind: they never become
        // a pixel bitmap, whatever the file holds.
        case ReaderKind::Icon:
            throw ConvertError("Cannot assign an icon picture to a bitmap");
        case ReaderKind::Metafile:
            throw ConvertError("Cannot assign a metafile picture to a bitmap");
    }
    throw ConvertError("Cannot assign this picture to a bitmap");
}

}  // namespace

std::optional<Bitmap> LoadPicture(const std::string& fileName) {
    return LoadPicture(fileName, nullptr);
}

std::optional<Bitmap> LoadPicture(const std::string& fileName, RowConsumer* consumer) {
    const std::optional<ReaderKind> reader = ReaderOfFile(fileName);
    if (!reader) return std::nullopt;
    const ReaderKind kind = *reader;
    // The file layer answers first: a missing file is an open error for every
    // registered extension, the icon and metafile ones included.
    if (kind == ReaderKind::Png) {
        // Large and often barely compressed: read as inflating needs it.
        const PictureFile file(fileName);
        return ReadPng(file, fileName, consumer);
    }
    const FileBytes data = ReadFileToDecode(fileName);
    return Decode(kind, ReadSource{data, fileName}, consumer);
}

}  // namespace rastrel
