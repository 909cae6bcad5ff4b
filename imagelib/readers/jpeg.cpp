// JPEG files (.jpg, .jpeg, .jpe, .jfif) through the IJG libjpeg interface, with
// the decoder's defaults: full size, accurate integer DCT, fancy upsampling.
// Colour becomes 24-bit; greyscale is quantised by libjpeg to at most 236
// levels into an 8-bit palette picture (libjpeg uses its one-pass quantiser
// for one component, with Floyd-Steinberg dithering). CMYK and YCCK come out
// of libjpeg as CMYK and become 24-bit as R = (255 - C)(255 - K) / 255 and so on;
// files with an Adobe marker (all that Adobe's and most other writers make)
// store the four values inverted, so there R = C * K / 255 on the stored values.
// A file that ends early decodes as libjpeg does by default, the missing part
// filled in; one that ends before its first scan is refused.
// An EXIF orientation turns the decoded picture upright.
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
#include "readers/exif_orientation.h"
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
    bool ended;  // the data ran out (libjpeg went on with a made-up end)
};

ErrorManager& Manager(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void OnFatal(j_common_ptr cinfo) {
    ErrorManager& m = Manager(cinfo);
    (*cinfo->err->format_message)(cinfo, m.message);
    std::longjmp(m.jump, 1);
}

// Warnings (a premature end, extraneous bytes and the like) are tolerated, as
// libjpeg's own defaults and viewers do; the end of the data is noted.
void OnMessage(j_common_ptr cinfo, int level) {
    ErrorManager& m = Manager(cinfo);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF && !m.ended) {
        m.ended = true;
        (*cinfo->err->format_message)(cinfo, m.message);
    }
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
        errors_.ended = false;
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
    // The next rows, at most `count` of them, into `rows`; `read` says how many.
    bool ReadRows(JSAMPROW* rows, JDIMENSION count, JDIMENSION& read);
    // After the last row.
    bool Finish();

    const jpeg_decompress_struct& info() const { return cinfo_; }
    bool cmyk() const { return cinfo_.out_color_space == JCS_CMYK; }
    // CMYK stored inverted, as Adobe's writers do.
    bool inverted() const { return inverted_; }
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
    bool inverted_ = false;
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
    // Cut short before the picture data begin: nothing of the picture is there.
    if (errors_.ended) return false;
    if (cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK) {
        // libjpeg turns YCCK into CMYK; the conversion to colour is ours.
        cinfo_.out_color_space = JCS_CMYK;
        inverted_ = cinfo_.saw_Adobe_marker != 0;
    } else if (cinfo_.jpeg_color_space == JCS_GRAYSCALE) {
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
    const int wanted = cinfo_.out_color_space == JCS_CMYK        ? 4
                       : cinfo_.out_color_space == JCS_GRAYSCALE ? 1
                                                                 : 3;
    if (cinfo_.output_components != wanted) {
        return Refuse(Refusal::Unsupported, "colour layout");
    }
    return true;
}

bool Decoder::ReadRows(JSAMPROW* rows, JDIMENSION count, JDIMENSION& read) {
    if (setjmp(errors_.jump)) return false;
    read = jpeg_read_scanlines(&cinfo_, rows, count);
    if (read == 0) {
        std::snprintf(errors_.message, JMSG_LENGTH_MAX, "no rows decoded");
        return false;
    }
    return true;
}

bool Decoder::Finish() {
    if (setjmp(errors_.jump)) return false;
    jpeg_finish_decompress(&cinfo_);
    return true;
}

[[noreturn]] void Fail(const Decoder& d) {
    switch (d.refusal()) {
        case Decoder::Refusal::Unsupported:
            throw GraphicError(GraphicErrorKind::UnsupportedFeature, kFormat, d.message());
        case Decoder::Refusal::TooLarge:
            ThrowTooLarge(kFormat, d.info().output_width, d.info().output_height);
        case Decoder::Refusal::None:
            break;
    }
    throw Error("EJPEGError", std::string("JPEG error: ") + d.message());
}

// CMYK rows as blue, green, red: each colour is its ink's complement scaled by
// the complement of black, on true (not inverted) values.
void CmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, std::size_t width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (std::size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3] ^ flip;
        bgr[0] = static_cast<std::uint8_t>((cmyk[2] ^ flip) * k / 255);
        bgr[1] = static_cast<std::uint8_t>((cmyk[1] ^ flip) * k / 255);
        bgr[2] = static_cast<std::uint8_t>((cmyk[0] ^ flip) * k / 255);
    }
}

// Where the decoder's rows go: the rows of a whole picture, or a window of them.
class RowTarget {
  public:
    // Pointers to the next rows, as many as are ready (at least one).
    virtual std::span<std::uint8_t* const> Next(std::uint32_t wanted) = 0;
    virtual void Written(std::uint32_t count) = 0;

  protected:
    ~RowTarget() = default;
};

// Decodes every row into `target` in the picture's final layout.
void DecodeRows(Decoder& d, RowTarget& target) {
    const jpeg_decompress_struct& info = d.info();
    const std::uint32_t width = info.output_width;
    // CMYK rows pass through a batch of their own before they become colour.
    constexpr std::uint32_t kBatch = 16;
    std::vector<std::uint8_t> cmyk(d.cmyk() ? std::size_t{width} * 4 * kBatch : 0);
    JSAMPROW cmykRows[kBatch];
    for (std::uint32_t i = 0; i < kBatch && d.cmyk(); ++i) {
        cmykRows[i] = cmyk.data() + std::size_t{i} * width * 4;
    }
    while (info.output_scanline < info.output_height) {
        const std::uint32_t left = info.output_height - info.output_scanline;
        const std::span<std::uint8_t* const> rows = target.Next(std::min(left, kBatch));
        JDIMENSION read = 0;
        if (d.cmyk()) {
            if (!d.ReadRows(cmykRows, static_cast<JDIMENSION>(rows.size()), read)) Fail(d);
            for (JDIMENSION i = 0; i < read; ++i) {
                CmykToBgr(cmykRows[i], rows[i], width, d.inverted());
            }
        } else {
            if (!d.ReadRows(const_cast<JSAMPROW*>(rows.data()),
                            static_cast<JDIMENSION>(rows.size()), read)) {
                Fail(d);
            }
#ifndef JCS_EXTENSIONS
            // libjpeg gives red, green, blue; the picture holds blue, green, red.
            if (info.output_components == 3) {
                for (JDIMENSION i = 0; i < read; ++i) {
                    std::uint8_t* p = rows[i];
                    for (std::uint32_t x = 0; x < width; ++x, p += 3) std::swap(p[0], p[2]);
                }
            }
#endif
        }
        target.Written(read);
    }
    if (!d.Finish()) Fail(d);
}

// The rows of a whole picture.
class PictureRows final : public RowTarget {
  public:
    explicit PictureRows(Bitmap& picture) {
        rows_.resize(picture.height());
        for (std::uint32_t y = 0; y < picture.height(); ++y) rows_[y] = picture.row(y);
    }
    std::span<std::uint8_t* const> Next(std::uint32_t wanted) override {
        return std::span<std::uint8_t* const>(rows_).subspan(done_, wanted);
    }
    void Written(std::uint32_t count) override { done_ += count; }

  private:
    std::vector<std::uint8_t*> rows_;
    std::uint32_t done_ = 0;
};

// The room a consumer lends.
class ConsumerRows final : public RowTarget {
  public:
    explicit ConsumerRows(RowConsumer& consumer) : consumer_(consumer) {}
    std::span<std::uint8_t* const> Next(std::uint32_t wanted) override {
        return consumer_.Lend(wanted);
    }
    void Written(std::uint32_t count) override { consumer_.Written(count); }

  private:
    RowConsumer& consumer_;
};

std::vector<PaletteEntry> GreyLevels(const jpeg_decompress_struct& info) {
    std::vector<PaletteEntry> palette(static_cast<std::size_t>(info.actual_number_of_colors));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(info.colormap[0][i]);
        palette[i] = {v, v, v, 0};
    }
    return palette;
}

}  // namespace

Bitmap ReadJpeg(const ReadSource& src, RowConsumer* consumer) {
    // A photo stored sideways is turned once it is whole, so its rows cannot stream.
    const Orientation orientation = JpegExifOrientation(src.data);
    if (orientation != Orientation::Upright) consumer = nullptr;
    Decoder d;
    if (!d.Start(src.data.data(), static_cast<unsigned long>(src.data.size()))) Fail(d);
    const jpeg_decompress_struct& info = d.info();
    const bool grey = info.output_components == 1;
    RowLayout layout{info.output_width,
                     info.output_height,
                     grey ? PixelFormat::Indexed8 : PixelFormat::Bgr24,
                     {}};
    if (grey) layout.palette = GreyLevels(info);
    if (consumer && consumer->Begin(layout)) {
        ConsumerRows rows(*consumer);
        DecodeRows(d, rows);
        return {};
    }
    Bitmap out(layout.width, layout.height, layout.format, kFormat);
    if (grey) out.palette() = std::move(layout.palette);
    PictureRows rows(out);
    DecodeRows(d, rows);
    return Orient(std::move(out), orientation);
}

}  // namespace rastrel
