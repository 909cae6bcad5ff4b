// HEIF files (.heic, .heif) through libheif: the primary image, HEVC-coded
// (HEIC, phones' photos, grids of tiles included) or with any other codec
// libheif was built with. libheif applies the file's clean aperture, rotation
// and mirror itself, so the picture comes out as it is meant to be seen; an
// EXIF orientation inside the file is not applied again. Alpha comes from the
// auxiliary alpha image and is kept. Decoding is strict: a file that ends
// early or whose coded data are damaged is an error, not a best effort.
#include <libheif/heif.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "readers/codec_library.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "HEIF";

struct HeifApi {
    decltype(&heif_init) init = nullptr;
    decltype(&heif_deinit) deinit = nullptr;
    decltype(&heif_context_alloc) allocContext = nullptr;
    decltype(&heif_context_free) freeContext = nullptr;
    decltype(&heif_context_set_maximum_image_size_limit) sizeLimit = nullptr;
    decltype(&heif_context_set_max_decoding_threads) threads = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) read = nullptr;
    decltype(&heif_context_get_primary_image_handle) primary = nullptr;
    decltype(&heif_image_handle_release) releaseHandle = nullptr;
    decltype(&heif_image_handle_get_width) width = nullptr;
    decltype(&heif_image_handle_get_height) height = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) hasAlpha = nullptr;
    decltype(&heif_image_handle_get_luma_bits_per_pixel) lumaBits = nullptr;
    decltype(&heif_decoding_options_alloc) allocOptions = nullptr;
    decltype(&heif_decoding_options_free) freeOptions = nullptr;
    decltype(&heif_decode_image) decode = nullptr;
    decltype(&heif_image_release) releaseImage = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_get_bits_per_pixel_range) imageBits = nullptr;
    decltype(&heif_image_get_plane_readonly) plane = nullptr;

    explicit HeifApi(const CodecLibrary& lib) {
        lib.Bind(init, "heif_init");
        lib.Bind(deinit, "heif_deinit");
        lib.Bind(allocContext, "heif_context_alloc");
        lib.Bind(freeContext, "heif_context_free");
        lib.Bind(sizeLimit, "heif_context_set_maximum_image_size_limit");
        lib.Bind(threads, "heif_context_set_max_decoding_threads");
        lib.Bind(read, "heif_context_read_from_memory_without_copy");
        lib.Bind(primary, "heif_context_get_primary_image_handle");
        lib.Bind(releaseHandle, "heif_image_handle_release");
        lib.Bind(width, "heif_image_handle_get_width");
        lib.Bind(height, "heif_image_handle_get_height");
        lib.Bind(hasAlpha, "heif_image_handle_has_alpha_channel");
        lib.Bind(lumaBits, "heif_image_handle_get_luma_bits_per_pixel");
        lib.Bind(allocOptions, "heif_decoding_options_alloc");
        lib.Bind(freeOptions, "heif_decoding_options_free");
        lib.Bind(decode, "heif_decode_image");
        lib.Bind(releaseImage, "heif_image_release");
        lib.Bind(imageWidth, "heif_image_get_width");
        lib.Bind(imageHeight, "heif_image_get_height");
        lib.Bind(imageBits, "heif_image_get_bits_per_pixel_range");
        lib.Bind(plane, "heif_image_get_plane_readonly");
    }
};

// libheif asks to be initialised once before use and released before it is closed.
struct HeifSession {
    const HeifApi& api;
    explicit HeifSession(const HeifApi& a) : api(a) {
        const heif_error e = api.init(nullptr);
        if (e.code != heif_error_Ok) {
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat,
                               std::string("libheif cannot start: ") + e.message);
        }
    }
    ~HeifSession() { api.deinit(); }
    HeifSession(const HeifSession&) = delete;
    HeifSession& operator=(const HeifSession&) = delete;
};

const HeifApi& Api() {
    static const CodecLibrary library(kFormat, {RASTREL_SONAME_HEIF});
    static const HeifApi api(library);
    static const HeifSession session(api);
    return api;
}

void Check(const heif_error& e) {
    if (e.code == heif_error_Ok) return;
    const std::string detail = e.message ? e.message : "libheif error";
    if (e.subcode == heif_suberror_End_of_data) {
        throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, kFormat);
    }
    switch (e.code) {
        case heif_error_Unsupported_feature:
        case heif_error_Unsupported_filetype:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, detail);
        case heif_error_Memory_allocation_error:
            ThrowTooLarge(kFormat);
        default:
            throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, detail);
    }
}

// Owners of libheif's objects, released in every case.
template <class T, void (*Release)(const HeifApi&, T*)>
class Owned {
  public:
    explicit Owned(const HeifApi& api) : api_(api) {}
    ~Owned() {
        if (p_) Release(api_, p_);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return p_; }
    T** out() { return &p_; }
    void reset(T* p) { p_ = p; }

  private:
    const HeifApi& api_;
    T* p_ = nullptr;
};
void FreeContext(const HeifApi& api, heif_context* c) {
    api.freeContext(c);
}
void FreeHandle(const HeifApi& api, heif_image_handle* h) {
    api.releaseHandle(h);
}
void FreeImage(const HeifApi& api, heif_image* i) {
    api.releaseImage(i);
}
void FreeOptions(const HeifApi& api, heif_decoding_options* o) {
    api.freeOptions(o);
}

}  // namespace

Bitmap ReadHeif(const ReadSource& src, std::uint64_t maxPixels) {
    const HeifApi& api = Api();
    Owned<heif_context, FreeContext> context(api);
    context.reset(api.allocContext());
    if (context.get() == nullptr) ThrowTooLarge(kFormat);
    // libheif allocates a picture at the size its coded stream claims, which a
    // file of a few kilobytes may set far beyond the size it declares, and checks
    // it only against a side limit: the side of a square of the picture budget
    // keeps what it may allocate within what any other picture may take.
    const auto side = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(maxPixels)));
    api.sizeLimit(context.get(),
                  static_cast<int>(std::clamp<std::uint32_t>(side, 1, kMaxDimension)));
    Check(api.read(context.get(), src.data.data(), src.data.size(), nullptr));
    Owned<heif_image_handle, FreeHandle> handle(api);
    Check(api.primary(context.get(), handle.out()));
    const int w = api.width(handle.get()), h = api.height(handle.get());
    if (w <= 0 || h <= 0) throw GraphicError(GraphicErrorKind::InvalidImage, kFormat);
    CheckCodecSize(std::uint64_t(w), std::uint64_t(h), maxPixels, kFormat);
    // Threads decode the tiles of a grid picture (as phones write them).
    api.threads(context.get(), static_cast<int>(CodecThreads(std::uint64_t(w) * std::uint64_t(h))));

    const bool alpha = api.hasAlpha(handle.get()) != 0;
    const bool deep = api.lumaBits(handle.get()) > 8;
    // Deep samples in this machine's byte order, as CopyRgbRun16 reads them.
    constexpr bool kLittle = std::endian::native == std::endian::little;
    const heif_chroma deepChroma =
        alpha
            ? (kLittle ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBBAA_BE)
            : (kLittle ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RRGGBB_BE);
    const heif_chroma chroma =
        deep ? deepChroma : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    Owned<heif_decoding_options, FreeOptions> options(api);
    options.reset(api.allocOptions());
    if (options.get() == nullptr) ThrowTooLarge(kFormat);
    if (options.get()->version >= 3) options.get()->strict_decoding = 1;
    Owned<heif_image, FreeImage> image(api);
    Check(api.decode(handle.get(), image.out(), heif_colorspace_RGB, chroma, options.get()));

    // The size after libheif's transformations, which may exchange the sides.
    const int iw = api.imageWidth(image.get(), heif_channel_interleaved);
    const int ih = api.imageHeight(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* pixels = api.plane(image.get(), heif_channel_interleaved, &stride);
    if (iw <= 0 || ih <= 0 || pixels == nullptr) {
        throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, "no decoded pixels");
    }
    CheckCodecSize(std::uint64_t(iw), std::uint64_t(ih), maxPixels, kFormat);
    const std::size_t sampleBytes = deep ? 2 : 1;
    if (std::size_t(stride) < std::size_t(iw) * (alpha ? 4 : 3) * sampleBytes) {
        throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, "short decoded rows");
    }
    Bitmap out = CodecBitmap(std::uint32_t(iw), std::uint32_t(ih), alpha, kFormat);
    const int bits = deep ? api.imageBits(image.get(), heif_channel_interleaved) : 8;
    const std::uint32_t maxValue = bits > 8 && bits <= 16 ? (1u << bits) - 1 : 65535u;
    for (std::uint32_t y = 0; y < out.height(); ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(stride);
        if (deep) {
            CopyRgbRun16(row, out.row(y), out.width(), alpha, maxValue);
        } else {
            CopyRgbRun(row, out.row(y), out.width(), alpha);
        }
    }
    return out;
}

}  // namespace rastrel
