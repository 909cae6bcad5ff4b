// JPEG in TIFF after TIFF Technical Note 2 (new-style JPEG, compression 7):
// the JPEGTables field is an abbreviated table-specification stream read once,
// each strip an abbreviated image stream decoded with those tables.
// Tolerated on purpose: strips whose JPEG frame is larger or smaller than the
// strip (cut, or the remaining rows left as they are), missing tables when the
// strips carry their own.
//
// libjpeg's error_exit must not return: it longjmps back into the function
// that called libjpeg, in whose frame no C++ object with a destructor lives.
#include "readers/tiff_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace rastrel::tiff {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void OnMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr cinfo) {
    // Past the end of the data: an EOI marker, as libjpeg's own sources do.
    static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
    cinfo->src->next_input_byte = eoi;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}
void SkipInput(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<std::size_t>(n) > src->bytes_in_buffer) {
        FillInput(cinfo);
        return;
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<std::size_t>(n);
}
void TermSource(j_decompress_ptr) {}

void SetSource(j_decompress_ptr cinfo, jpeg_source_mgr* src, std::span<const std::uint8_t> data) {
    src->init_source = InitSource;
    src->fill_input_buffer = FillInput;
    src->skip_input_data = SkipInput;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = data.data();
    src->bytes_in_buffer = data.size();
    cinfo->src = src;
}

}  // namespace

struct TJpegStripDecoder::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_source_mgr src{};
    bool created = false;
    bool photometricRgb = false;
};

namespace {

constexpr unsigned kFrameSlack = 64;

// Each stage is a plain function so the longjmp crosses no destructor.
bool CreateAndReadTables(jpeg_decompress_struct* cinfo, ErrorManager* err, jpeg_source_mgr* src,
                         const std::uint8_t* tables, std::size_t tableSize) {
    cinfo->err = jpeg_std_error(&err->base);
    err->base.error_exit = OnError;
    err->base.output_message = OnMessage;
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    if (tableSize > 0) {
        SetSource(cinfo, src, {tables, tableSize});
        jpeg_read_header(cinfo, FALSE);
    }
    return true;
}

bool DecodeStrip(jpeg_decompress_struct* cinfo, ErrorManager* err, jpeg_source_mgr* src,
                 const std::uint8_t* data, std::size_t size, J_COLOR_SPACE outSpace,
                 bool photometricRgb, int components, std::uint8_t* out, std::uint32_t width,
                 std::uint32_t rows, std::uint32_t frameRows, std::uint8_t* scratch,
                 std::size_t* rowsDone) {
    if (setjmp(err->jump)) {
        jpeg_abort_decompress(cinfo);
        return false;
    }
    SetSource(cinfo, src, {data, size});
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_abort_decompress(cinfo);
        return false;
    }
    // A strip's frame is the strip (give or take padding to whole blocks); a
    // larger one would only make libjpeg allocate for pixels never used.
    if (cinfo->image_width > width + kFrameSlack || cinfo->image_height > frameRows + kFrameSlack) {
        jpeg_abort_decompress(cinfo);
        return false;
    }
    if (cinfo->num_components == 3) cinfo->jpeg_color_space = photometricRgb ? JCS_RGB : JCS_YCbCr;
    cinfo->out_color_space = outSpace;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != components) {
        jpeg_abort_decompress(cinfo);
        return false;
    }
    const std::size_t outRow = std::size_t{width} * static_cast<std::size_t>(components);
    const std::size_t jpegRow =
        std::size_t{cinfo->output_width} * static_cast<std::size_t>(components);
    // Rows beyond the strip are not decoded at all, so a frame claiming more
    // rows than the strip costs nothing.
    while (cinfo->output_scanline < cinfo->output_height && *rowsDone < rows) {
        JSAMPROW row = scratch;
        jpeg_read_scanlines(cinfo, &row, 1);
        std::memcpy(out + *rowsDone * outRow, scratch, outRow < jpegRow ? outRow : jpegRow);
        ++*rowsDone;
    }
    if (cinfo->output_scanline < cinfo->output_height) {
        jpeg_abort_decompress(cinfo);
    } else {
        jpeg_finish_decompress(cinfo);
    }
    return true;
}

}  // namespace

TJpegStripDecoder::TJpegStripDecoder(std::span<const std::uint8_t> tables, JpegOutput output,
                                     bool photometricRgb)
    : state_(std::make_unique<State>()), output_(output) {
    state_->photometricRgb = photometricRgb;
    state_->created = true;
    ok_ = CreateAndReadTables(&state_->cinfo, &state_->err, &state_->src, tables.data(),
                              tables.size());
}

TJpegStripDecoder::~TJpegStripDecoder() {
    if (state_->created) jpeg_destroy_decompress(&state_->cinfo);
}

int TJpegStripDecoder::Components() const {
    return output_ == JpegOutput::Grey ? 1 : output_ == JpegOutput::RGB ? 3 : 4;
}

std::size_t TJpegStripDecoder::Decode(std::span<const std::uint8_t> strip, std::uint8_t* out,
                                      std::uint32_t width, std::uint32_t rows,
                                      std::uint32_t frameRows) {
    if (!ok_) return 0;
    const J_COLOR_SPACE space = output_ == JpegOutput::Grey  ? JCS_GRAYSCALE
                                : output_ == JpegOutput::RGB ? JCS_RGB
                                                             : JCS_CMYK;
    // A frame may be wider than the picture; libjpeg limits frames to 65500.
    if (scratch_.empty()) {
        scratch_.resize(std::size_t{65535} * static_cast<std::size_t>(Components()));
    }
    std::uint8_t* scratch = scratch_.data();
    std::size_t done = 0;
    if (!DecodeStrip(&state_->cinfo, &state_->err, &state_->src, strip.data(), strip.size(), space,
                     state_->photometricRgb, Components(), out, width, rows, frameRows, scratch,
                     &done)) {
        ok_ = false;
    }
    return done;
}

}  // namespace rastrel::tiff
