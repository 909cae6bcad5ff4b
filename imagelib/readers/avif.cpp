// AVIF files (.avif) through libavif, which hands the AV1 data to the decoder
// it was built with: the primary image, or the first frame of a sequence,
// with or without alpha (alpha kept straight, never premultiplied). 8-bit
// pictures come out of libavif's own YUV conversion with its defaults, as
// avifdec's do; 10- and 12-bit ones are converted at their depth and then
// reduced as 16-bit samples are. The clean aperture, rotation and
// mirror properties (ISO/IEC 23008-12, applied in that order) are honoured,
// as HEIF viewers do; libavif only reports them. ICC, EXIF and XMP are ignored.
#include <avif/avif.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/orientation.h"
#include "readers/codec_library.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "AVIF";

struct AvifApi {
    decltype(&avifDecoderCreate) create = nullptr;
    decltype(&avifDecoderDestroy) destroy = nullptr;
    decltype(&avifDecoderSetIOMemory) setMemory = nullptr;
    decltype(&avifDecoderParse) parse = nullptr;
    decltype(&avifDecoderNextImage) next = nullptr;
    decltype(&avifRGBImageSetDefaults) rgbDefaults = nullptr;
    decltype(&avifImageYUVToRGB) toRgb = nullptr;
    decltype(&avifCropRectConvertCleanApertureBox) cropRect = nullptr;
    decltype(&avifResultToString) resultText = nullptr;

    explicit AvifApi(const CodecLibrary& lib) {
        lib.Bind(create, "avifDecoderCreate");
        lib.Bind(destroy, "avifDecoderDestroy");
        lib.Bind(setMemory, "avifDecoderSetIOMemory");
        lib.Bind(parse, "avifDecoderParse");
        lib.Bind(next, "avifDecoderNextImage");
        lib.Bind(rgbDefaults, "avifRGBImageSetDefaults");
        lib.Bind(toRgb, "avifImageYUVToRGB");
        lib.Bind(cropRect, "avifCropRectConvertCleanApertureBox");
        lib.Bind(resultText, "avifResultToString");
    }
};

const AvifApi& Api() {
    static const CodecLibrary library(kFormat, {RASTREL_SONAME_AVIF});
    static const AvifApi api(library);
    return api;
}

class Decoder {
  public:
    explicit Decoder(const AvifApi& api) : api_(api), d_(api.create()) {
        if (d_ == nullptr) ThrowTooLarge(kFormat);
    }
    ~Decoder() { api_.destroy(d_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    avifDecoder* operator->() const { return d_; }
    avifDecoder* get() const { return d_; }

    void Check(avifResult result) const {
        if (result == AVIF_RESULT_OK) return;
        const std::string detail = std::string(api_.resultText(result)) +
                                   (d_->diag.error[0] ? std::string(": ") + d_->diag.error : "");
        switch (result) {
            case AVIF_RESULT_TRUNCATED_DATA:
                throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, kFormat);
            case AVIF_RESULT_NO_CODEC_AVAILABLE:
            case AVIF_RESULT_UNSUPPORTED_DEPTH:
            case AVIF_RESULT_NOT_IMPLEMENTED:
                throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, detail);
            case AVIF_RESULT_OUT_OF_MEMORY:
                ThrowTooLarge(kFormat);
            default:
                throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, detail);
        }
    }

  private:
    const AvifApi& api_;
    avifDecoder* d_;
};

void ToPicture(const AvifApi& api, const Decoder& d, const avifImage& image, Bitmap& out) {
    const bool alpha = out.format() == PixelFormat::Bgra32;
    avifRGBImage rgb;
    api.rgbDefaults(&rgb, &image);
    if (image.depth <= 8) {
        rgb.depth = 8;
        rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
        rgb.pixels = out.data();
        rgb.rowBytes = static_cast<std::uint32_t>(out.stride());
        d.Check(api.toRgb(&image, &rgb));
        return;
    }
    // Converted at the file's own depth, so that the reduction is ours.
    rgb.depth = image.depth;
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    const std::size_t rowBytes = MulOrThrow(image.width, alpha ? 8 : 6, kFormat);
    std::vector<std::uint8_t> samples(MulOrThrow(rowBytes, image.height, kFormat));
    rgb.pixels = samples.data();
    rgb.rowBytes = static_cast<std::uint32_t>(rowBytes);
    d.Check(api.toRgb(&image, &rgb));
    const std::uint32_t maxValue = (1u << image.depth) - 1;
    for (std::uint32_t y = 0; y < out.height(); ++y) {
        CopyRgbRun16(samples.data() + y * rowBytes, out.row(y), out.width(), alpha, maxValue);
    }
}

// The clean aperture's rectangle of the converted picture; the whole picture
// when the file names none or one that does not fit.
Bitmap Crop(const AvifApi& api, const avifImage& image, Bitmap picture) {
    if ((image.transformFlags & AVIF_TRANSFORM_CLAP) == 0) return picture;
    avifCropRect rect{};
    avifDiagnostics diag{};
    if (!api.cropRect(&rect, &image.clap, image.width, image.height, image.yuvFormat, &diag) ||
        rect.width == 0 || rect.height == 0 || rect.x > image.width - rect.width ||
        rect.y > image.height - rect.height) {
        return picture;
    }
    Bitmap cropped(rect.width, rect.height, picture.format(), kFormat);
    const std::size_t pixelBytes = BitsPerPixel(picture.format()) / 8;
    for (std::uint32_t y = 0; y < rect.height; ++y) {
        std::memcpy(cropped.row(y), picture.row(rect.y + y) + rect.x * pixelBytes,
                    rect.width * pixelBytes);
    }
    return cropped;
}

Orientation TransformOf(const avifImage& image) {
    const unsigned turns = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle : 0;
    Mirror mirror = Mirror::None;
    if (image.transformFlags & AVIF_TRANSFORM_IMIR) {
        mirror = image.imir.mode == 0 ? Mirror::TopBottom : Mirror::LeftRight;
    }
    return OrientationOf(turns, mirror);
}

}  // namespace

Bitmap ReadAvif(const ReadSource& src, std::uint64_t maxPixels) {
    const AvifApi& api = Api();
    Decoder d(api);
    d->imageSizeLimit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(maxPixels, std::numeric_limits<std::uint32_t>::max()));
    d->imageDimensionLimit = kMaxDimension;
    d->ignoreExif = AVIF_TRUE;
    d->ignoreXMP = AVIF_TRUE;
    // Viewers accept files that bend the rules (a missing pixi box, say); so do we.
    d->strictFlags = AVIF_STRICT_DISABLED;
    d.Check(api.setMemory(d.get(), src.data.data(), src.data.size()));
    d.Check(api.parse(d.get()));
    CheckCodecSize(d->image->width, d->image->height, maxPixels, kFormat);
    // Read when the AV1 decoder starts, which is at the first frame.
    d->maxThreads =
        static_cast<int>(CodecThreads(std::uint64_t{d->image->width} * d->image->height));
    d.Check(api.next(d.get()));
    const avifImage& image = *d->image;
    CheckCodecSize(image.width, image.height, maxPixels, kFormat);
    Bitmap out = CodecBitmap(image.width, image.height, image.alphaPlane != nullptr, kFormat);
    ToPicture(api, d, image, out);
    return Orient(Crop(api, image, std::move(out)), TransformOf(image));
}

}  // namespace rastrel
