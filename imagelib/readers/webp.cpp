// WebP files (.webp) through libwebp: lossy (VP8) and lossless (VP8L) pictures,
// with or without alpha, in the published WebP container format.
// The decoder's defaults are kept (fancy upsampling, in-loop filtering), so the
// pixels are those of dwebp. An animation gives its first frame as libwebp's
// animation decoder composes it on the canvas. ICC, EXIF and XMP chunks are
// ignored. A file that ends early is an error, not a partial picture.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "readers/codec_library.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "WebP";

struct WebpApi {
    decltype(&WebPGetFeaturesInternal) getFeatures = nullptr;
    decltype(&WebPInitDecoderConfigInternal) initConfig = nullptr;
    decltype(&WebPDecode) decode = nullptr;
    decltype(&WebPFreeDecBuffer) freeBuffer = nullptr;
    decltype(&WebPAnimDecoderOptionsInitInternal) initAnimOptions = nullptr;
    decltype(&WebPAnimDecoderNewInternal) newAnimDecoder = nullptr;
    decltype(&WebPAnimDecoderGetInfo) animInfo = nullptr;
    decltype(&WebPAnimDecoderGetNext) animNext = nullptr;
    decltype(&WebPAnimDecoderDelete) deleteAnimDecoder = nullptr;

    explicit WebpApi(const CodecLibrary& lib) {
        lib.Bind(getFeatures, "WebPGetFeaturesInternal");
        lib.Bind(initConfig, "WebPInitDecoderConfigInternal");
        lib.Bind(decode, "WebPDecode");
        lib.Bind(freeBuffer, "WebPFreeDecBuffer");
        lib.Bind(initAnimOptions, "WebPAnimDecoderOptionsInitInternal");
        lib.Bind(newAnimDecoder, "WebPAnimDecoderNewInternal");
        lib.Bind(animInfo, "WebPAnimDecoderGetInfo");
        lib.Bind(animNext, "WebPAnimDecoderGetNext");
        lib.Bind(deleteAnimDecoder, "WebPAnimDecoderDelete");
    }
};

const WebpApi& Api() {
    static const CodecLibrary library(kFormat, {RASTREL_SONAME_WEBP, RASTREL_SONAME_WEBPDEMUX});
    static const WebpApi api(library);
    return api;
}

[[noreturn]] void Fail(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, kFormat);
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat,
                               "a bitstream feature libwebp does not decode");
        case VP8_STATUS_OUT_OF_MEMORY:
            ThrowTooLarge(kFormat);
        default:
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat,
                               "libwebp status " + std::to_string(int(status)));
    }
}

// A still picture straight into the bitmap's rows.
Bitmap DecodeStill(const WebpApi& api, std::span<const std::uint8_t> data,
                   const WebPBitstreamFeatures& features) {
    Bitmap out =
        CodecBitmap(static_cast<std::uint32_t>(features.width),
                    static_cast<std::uint32_t>(features.height), features.has_alpha != 0, kFormat);
    WebPDecoderConfig config;
    if (!api.initConfig(&config, WEBP_DECODER_ABI_VERSION)) Fail(VP8_STATUS_INVALID_PARAM);
    // Filtering beside decoding, for large pictures; the same pixels.
    config.options.use_threads =
        CodecThreads(std::uint64_t(features.width) * std::uint64_t(features.height)) > 1;
    config.output.colorspace = features.has_alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data();
    config.output.u.RGBA.stride = static_cast<int>(out.stride());
    config.output.u.RGBA.size = out.byteSize();
    const VP8StatusCode status = api.decode(data.data(), data.size(), &config);
    api.freeBuffer(&config.output);
    if (status != VP8_STATUS_OK) Fail(status);
    return out;
}

// The first frame of an animation, composed on its canvas.
Bitmap DecodeFirstFrame(const WebpApi& api, std::span<const std::uint8_t> data,
                        const WebPBitstreamFeatures& features, std::uint64_t maxPixels) {
    WebPAnimDecoderOptions options;
    if (!api.initAnimOptions(&options, WEBP_DEMUX_ABI_VERSION)) Fail(VP8_STATUS_INVALID_PARAM);
    options.color_mode = MODE_BGRA;
    options.use_threads =
        CodecThreads(std::uint64_t(features.width) * std::uint64_t(features.height)) > 1;
    const WebPData bytes{data.data(), data.size()};
    struct Decoder {
        const WebpApi& api;
        WebPAnimDecoder* d;
        ~Decoder() {
            if (d) api.deleteAnimDecoder(d);
        }
    } decoder{api, api.newAnimDecoder(&bytes, &options, WEBP_DEMUX_ABI_VERSION)};
    // The animation decoder says no more than "cannot parse"; a cut file is the usual cause.
    if (decoder.d == nullptr) Fail(VP8_STATUS_BITSTREAM_ERROR);
    WebPAnimInfo info;
    if (!api.animInfo(decoder.d, &info)) Fail(VP8_STATUS_BITSTREAM_ERROR);
    CheckCodecSize(info.canvas_width, info.canvas_height, maxPixels, kFormat);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!api.animNext(decoder.d, &canvas, &timestamp) || canvas == nullptr) {
        Fail(VP8_STATUS_BITSTREAM_ERROR);
    }
    const bool alpha = features.has_alpha != 0;
    Bitmap out = CodecBitmap(info.canvas_width, info.canvas_height, alpha, kFormat);
    const std::size_t canvasRow = std::size_t{info.canvas_width} * 4;
    for (std::uint32_t y = 0; y < out.height(); ++y) {
        const std::uint8_t* in = canvas + y * canvasRow;
        std::uint8_t* row = out.row(y);
        if (alpha) {
            std::memcpy(row, in, canvasRow);
        } else {
            for (std::uint32_t x = 0; x < out.width(); ++x, in += 4, row += 3) {
                std::memcpy(row, in, 3);
            }
        }
    }
    return out;
}

}  // namespace

Bitmap ReadWebp(const ReadSource& src, std::uint64_t maxPixels) {
    const WebpApi& api = Api();
    WebPBitstreamFeatures features;
    const VP8StatusCode status =
        api.getFeatures(src.data.data(), src.data.size(), &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) Fail(status);
    if (features.width <= 0 || features.height <= 0) Fail(VP8_STATUS_BITSTREAM_ERROR);
    CheckCodecSize(static_cast<std::uint64_t>(features.width),
                   static_cast<std::uint64_t>(features.height), maxPixels, kFormat);
    if (features.has_animation) return DecodeFirstFrame(api, src.data, features, maxPixels);
    return DecodeStill(api, src.data, features);
}

}  // namespace rastrel
