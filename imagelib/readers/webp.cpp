// WebP files (.webp) through libwebp: lossy (VP8) and lossless (VP8L) pictures,
// with or without alpha, in the published WebP container format.
// The decoder's defaults are kept (fancy upsampling, in-loop filtering), so the
// pixels are those of dwebp. An animation gives its first frame as libwebp's
// animation decoder composes it on the canvas. ICC, EXIF and XMP chunks are
// ignored. A file that ends early is an error, not a partial picture.
// Still pictures can go to a consumer row by row through the incremental
// decoder, with the same pixels.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/checked.h"
#include "core/errors.h"
#include "core/pixel_memory.h"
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
    decltype(&WebPIDecode) newIncremental = nullptr;
    decltype(&WebPIUpdate) update = nullptr;
    decltype(&WebPIDecGetRGB) decodedRows = nullptr;
    decltype(&WebPIDelete) deleteIncremental = nullptr;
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
        lib.Bind(newIncremental, "WebPIDecode");
        lib.Bind(update, "WebPIUpdate");
        lib.Bind(decodedRows, "WebPIDecGetRGB");
        lib.Bind(deleteIncremental, "WebPIDelete");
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

// A still picture to `consumer` as the incremental decoder finishes its rows.
// libwebp still wants one buffer for the whole picture, but the pages of the
// rows passed on go back to the kernel, so only a band of it is ever resident.
// No decoder thread: it would still be writing the rows count while we read
// it, and the consumer's resampler works beside this thread anyway.
void StreamStill(const WebpApi& api, std::span<const std::uint8_t> data,
                 const WebPBitstreamFeatures& features, RowConsumer& consumer) {
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    const std::size_t rowBytes = MulOrThrow(width, features.has_alpha ? 4 : 3, "bitmap");
    const std::size_t bytes = MulOrThrow(rowBytes, height, "bitmap");
    struct Buffer {
        std::size_t size;
        std::uint8_t* p;
        ~Buffer() { FreePixelMemory(p, size); }
    } buffer{bytes, static_cast<std::uint8_t*>(AllocatePixelMemory(bytes, false))};

    WebPDecoderConfig config;
    if (!api.initConfig(&config, WEBP_DECODER_ABI_VERSION)) Fail(VP8_STATUS_INVALID_PARAM);
    config.output.colorspace = features.has_alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = buffer.p;
    config.output.u.RGBA.stride = static_cast<int>(rowBytes);
    config.output.u.RGBA.size = bytes;
    struct Incremental {
        const WebpApi& api;
        WebPIDecoder* d;
        ~Incremental() {
            if (d) api.deleteIncremental(d);
        }
    } decoder{api, api.newIncremental(nullptr, 0, &config)};
    if (decoder.d == nullptr) Fail(VP8_STATUS_OUT_OF_MEMORY);

    std::uint32_t passed = 0;
    std::size_t discarded = 0;
    const auto passRows = [&] {
        int lastY = 0, w = 0, h = 0, stride = 0;
        if (api.decodedRows(decoder.d, &lastY, &w, &h, &stride) == nullptr) return;
        const auto ready = static_cast<std::uint32_t>(std::clamp(lastY, 0, int(height)));
        while (passed < ready) {
            const std::span<std::uint8_t* const> room = consumer.Lend(ready - passed);
            const auto n =
                static_cast<std::uint32_t>(std::min<std::size_t>(room.size(), ready - passed));
            for (std::uint32_t i = 0; i < n; ++i) {
                std::memcpy(room[i], buffer.p + std::size_t{passed + i} * rowBytes, rowBytes);
            }
            consumer.Written(n);
            passed += n;
        }
        // A megabyte at a time: each call splits the mapping's huge pages.
        const std::size_t done = std::size_t{passed} * rowBytes;
        if (done - discarded >= (std::size_t{1} << 20) || passed == height) {
            DiscardPixelPages(buffer.p, bytes, discarded, done);
            discarded = done;
        }
    };
    // The whole file is here; handing it over in pieces makes the decoder stop
    // after each one, so its rows can go on while the rest is decoded.
    const std::size_t piece = std::max<std::size_t>(data.size() / 64, std::size_t{64} << 10);
    for (std::size_t given = std::min(piece, data.size());;
         given = std::min(given + piece, data.size())) {
        const VP8StatusCode status = api.update(decoder.d, data.data(), given);
        if (status == VP8_STATUS_OK) break;
        if (status != VP8_STATUS_SUSPENDED) Fail(status);
        if (given == data.size()) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
        passRows();
    }
    passRows();
    if (passed != height) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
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
    return ReadWebp(src, maxPixels, nullptr);
}

Bitmap ReadWebp(const ReadSource& src, std::uint64_t maxPixels, RowConsumer* consumer) {
    const WebpApi& api = Api();
    WebPBitstreamFeatures features;
    const VP8StatusCode status =
        api.getFeatures(src.data.data(), src.data.size(), &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) Fail(status);
    if (features.width <= 0 || features.height <= 0) Fail(VP8_STATUS_BITSTREAM_ERROR);
    CheckCodecSize(static_cast<std::uint64_t>(features.width),
                   static_cast<std::uint64_t>(features.height), maxPixels, kFormat);
    if (features.has_animation) return DecodeFirstFrame(api, src.data, features, maxPixels);
    if (consumer) {
        const RowLayout layout{static_cast<std::uint32_t>(features.width),
                               static_cast<std::uint32_t>(features.height),
                               features.has_alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24,
                               {}};
        // The whole decoding refuses a file shorter than its RIFF header says,
        // even where the pixels are all there; the incremental one cannot tell.
        const std::span<const std::uint8_t> d = src.data;
        if (d.size() >= 8 && std::memcmp(d.data(), "RIFF", 4) == 0) {
            const std::uint32_t riffSize = std::uint32_t{d[4]} | (std::uint32_t{d[5]} << 8) |
                                           (std::uint32_t{d[6]} << 16) |
                                           (std::uint32_t{d[7]} << 24);
            if (riffSize > d.size() - 8) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
        }
        if (consumer->Begin(layout)) {
            StreamStill(api, src.data, features, *consumer);
            return {};
        }
    }
    return DecodeStill(api, src.data, features);
}

}  // namespace rastrel
