// JPEG files (.jpg, .jpeg, .jpe, .jfif) through the IJG libjpeg interface, with
// the decoder's defaults: full size, accurate integer DCT, fancy upsampling.
// Colour becomes 24-bit; greyscale is quantised by libjpeg to at most 236
// levels into an 8-bit palette picture (libjpeg uses its one-pass quantiser
// for one component, with Floyd-Steinberg dithering). CMYK and YCCK are
// refused. A file that ends early is an error, not a picture padded with grey.
//
// libjpeg reports fatal errors through error_exit, which must not return; we
// longjmp back into the stage that called it. Each stage is a function in
// which no C++ object with a destructor lives across the setjmp, so the jump
// skips nothing but libjpeg's own frames.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h its types.
#include <jpeglib.h>
// (kept apart so that include sorting leaves the order alone)
#include <jerror.h>

#include "core/checked.h"
#include "core/errors.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "JPEG";
constexpr int kQuantisedColours = 236;
// More scans than any encoder writes; bounds the work a forged progressive file causes.
constexpr int kMaxScans = 1000;
// Memory libjpeg may take for its own buffers (whole-image coefficients of
// progressive files); beyond this it fails instead of allocating.
constexpr long kMaxDecoderMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the libjpeg pointer converts back
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

ErrorManager& Manager(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void OnFatal(j_common_ptr cinfo) {
    ErrorManager& m = Manager(cinfo);
    (*cinfo->err->format_message)(cinfo, m.message);
    std::longjmp(m.jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    // A premature end of the data is fatal here: libjpeg would otherwise
    // invent the rest of the picture. Other warnings (extraneous bytes and the
    // like) are tolerated, as viewers do.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnFatal(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            std::snprintf(Manager(cinfo).message, JMSG_LENGTH_MAX, "too many scans");
            std::longjmp(Manager(cinfo).jump, 1);
        }
    }
}

void Silent(j_common_ptr) {}

// Owns the decompressor; destroying it releases everything libjpeg allocated.
class Decoder {
  public:
    Decoder() {
        cinfo_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = OnFatal;
        errors_.pub.emit_message = OnMessage;
        errors_.pub.output_message = Silent;
        errors_.message[0] = '\0';
        progress_.progress_monitor = OnProgress;
    }
    ~Decoder() {
        if (created_) jpeg_destroy_decompress(&cinfo_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    enum class Refusal { None, Unsupported, TooLarge };

    // Header, parameters and start of decompression. False: see message() and
    // refusal().
    bool Start(const std::uint8_t* data, unsigned long size);
    // All rows into `rows` (pointers to each output row, top-down), telling
    // `listener` (if any) after each batch.
    bool ReadRows(JSAMPROW* rows, JDIMENSION count, RowListener* listener);

    const jpeg_decompress_struct& info() const { return cinfo_; }
    const char* message() const { return errors_.message; }
    Refusal refusal() const { return refusal_; }

  private:
    bool Refuse(Refusal why, const char* text) {
        refusal_ = why;
        std::snprintf(errors_.message, JMSG_LENGTH_MAX, "%s", text);
        return false;
    }

    jpeg_decompress_struct cinfo_{};
    ErrorManager errors_{};
    jpeg_progress_mgr progress_{};
    bool created_ = false;
    Refusal refusal_ = Refusal::None;
};

bool Decoder::Start(const std::uint8_t* data, unsigned long size) {
    if (setjmp(errors_.jump)) return false;
    created_ = true;  // destroying a zeroed decompressor is harmless
    jpeg_create_decompress(&cinfo_);
    cinfo_.progress = &progress_;
    cinfo_.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo_, data, size);
    jpeg_read_header(&cinfo_, TRUE);
    if (cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK) {
        return Refuse(Refusal::Unsupported, "CMYK colour space");
    }
    if (cinfo_.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo_.out_color_space = JCS_GRAYSCALE;
        cinfo_.quantize_colors = TRUE;
        cinfo_.desired_number_of_colors = kQuantisedColours;
        cinfo_.two_pass_quantize = TRUE;
        cinfo_.dither_mode = JDITHER_FS;
    } else {
#ifdef JCS_EXTENSIONS
        // The picture's own byte order straight from the colour converter.
        cinfo_.out_color_space = JCS_EXT_BGR;
#else
        cinfo_.out_color_space = JCS_RGB;
#endif
    }
    cinfo_.dct_method = JDCT_ISLOW;
    cinfo_.do_fancy_upsampling = TRUE;
    cinfo_.scale_num = 1;
    cinfo_.scale_denom = 1;
    jpeg_calc_output_dimensions(&cinfo_);
    // Refuse pictures beyond the library's limits before libjpeg allocates.
    const std::uint64_t bytes = std::uint64_t{cinfo_.output_width} * cinfo_.output_height * 3;
    if (cinfo_.output_width > kMaxDimension || cinfo_.output_height > kMaxDimension ||
        bytes > kMaxPixelBytes) {
        return Refuse(Refusal::TooLarge, "picture too large");
    }
    jpeg_start_decompress(&cinfo_);
    if (cinfo_.output_components != 1 && cinfo_.output_components != 3) {
        return Refuse(Refusal::Unsupported, "colour layout");
    }
    return true;
}

bool Decoder::ReadRows(JSAMPROW* rows, JDIMENSION count, RowListener* listener) {
    if (setjmp(errors_.jump)) return false;
    while (cinfo_.output_scanline < count) {
        const JDIMENSION at = cinfo_.output_scanline;
        if (jpeg_read_scanlines(&cinfo_, rows + at, count - at) == 0) {
            std::snprintf(errors_.message, JMSG_LENGTH_MAX, "no rows decoded");
            return false;
        }
        if (listener) listener->RowsDecoded(cinfo_.output_scanline);
    }
    jpeg_finish_decompress(&cinfo_);
    return true;
}

[[noreturn]] void Fail(const Decoder& d) {
    switch (d.refusal()) {
        case Decoder::Refusal::Unsupported:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, d.message());
        case Decoder::Refusal::TooLarge:
            ThrowTooLarge(kFormat);
        case Decoder::Refusal::None:
            break;
    }
    throw Error("EJPEGError", std::string("JPEG error: ") + d.message());
}

// Tells the listener that the rows go away, unless dismissed.
struct AbandonGuard {
    RowListener* listener;
    ~AbandonGuard() {
        if (listener) listener->PictureAbandoned();
    }
};

}  // namespace

Bitmap ReadJpeg(const ReadSource& src, RowListener* listener) {
    Decoder d;
    if (!d.Start(src.data.data(), static_cast<unsigned long>(src.data.size()))) Fail(d);
    const jpeg_decompress_struct& info = d.info();
    const bool grey = info.output_components == 1;
    Bitmap out(info.output_width, info.output_height,
               grey ? PixelFormat::Indexed8 : PixelFormat::Bgr24, kFormat);
    if (grey) {
        auto& palette = out.palette();
        palette.assign(static_cast<std::size_t>(info.actual_number_of_colors), {});
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const auto v = static_cast<std::uint8_t>(info.colormap[0][i]);
            palette[i] = {v, v, v, 0};
        }
    }
    std::vector<JSAMPROW> rows(out.height());
    for (std::uint32_t y = 0; y < out.height(); ++y) rows[y] = out.row(y);
#ifdef JCS_EXTENSIONS
    // Rows arrive in their final form only when libjpeg writes blue-green-red.
    if (grey) listener = nullptr;
#else
    listener = nullptr;
#endif
    if (listener) listener->PictureStarted(out);
    AbandonGuard guard{listener};
    if (!d.ReadRows(rows.data(), out.height(), listener)) Fail(d);
    guard.listener = nullptr;
#ifndef JCS_EXTENSIONS
    if (!grey) {
        // libjpeg gives red, green, blue; the picture holds blue, green, red.
        for (std::uint32_t y = 0; y < out.height(); ++y) {
            std::uint8_t* p = out.row(y);
            for (std::uint32_t x = 0; x < out.width(); ++x, p += 3) std::swap(p[0], p[2]);
        }
    }
#endif
    return out;
}

}  // namespace rastrel
