// JPEG XL files (.jxl) through libjxl: bare codestreams and the ISO BMFF
// container, lossless and lossy, recompressed JPEG files included. The first
// frame as shown (animation frames composed, the codestream's orientation
// applied by libjxl) with alpha kept straight; up to 8 bits a sample come out
// as libjxl rounds them, deeper samples as 16-bit values reduced as 16-bit
// samples are. Colour stays in the encoding the file names; ICC profiles are
// not applied. All of libjxl's memory goes through a budget, so a small file
// cannot make it allocate far beyond what the picture's size needs.
// Still pictures as stored (no orientation to apply) can go to a consumer row
// by row through libjxl's pixel callback, with the same pixels.
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "readers/codec_library.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

constexpr const char* kFormat = "JPEG XL";
// libjxl's working memory: this much, plus so much a pixel of the picture.
constexpr std::uint64_t kBudgetBase = std::uint64_t{256} << 20;
constexpr std::uint64_t kBudgetPerPixel = 64;

struct JxlApi {
    decltype(&JxlDecoderCreate) create = nullptr;
    decltype(&JxlDecoderDestroy) destroy = nullptr;
    decltype(&JxlDecoderSubscribeEvents) subscribe = nullptr;
    decltype(&JxlDecoderSetParallelRunner) setRunner = nullptr;
    decltype(&JxlDecoderSetInput) setInput = nullptr;
    decltype(&JxlDecoderCloseInput) closeInput = nullptr;
    decltype(&JxlDecoderProcessInput) process = nullptr;
    decltype(&JxlDecoderGetBasicInfo) basicInfo = nullptr;
    decltype(&JxlDecoderImageOutBufferSize) bufferSize = nullptr;
    decltype(&JxlDecoderSetImageOutBuffer) setBuffer = nullptr;
    decltype(&JxlDecoderSetImageOutCallback) setCallback = nullptr;
    decltype(&JxlResizableParallelRunner) runner = nullptr;
    decltype(&JxlResizableParallelRunnerCreate) createRunner = nullptr;
    decltype(&JxlResizableParallelRunnerSetThreads) setThreads = nullptr;
    decltype(&JxlResizableParallelRunnerSuggestThreads) suggestThreads = nullptr;
    decltype(&JxlResizableParallelRunnerDestroy) destroyRunner = nullptr;

    explicit JxlApi(const CodecLibrary& lib) {
        lib.Bind(create, "JxlDecoderCreate");
        lib.Bind(destroy, "JxlDecoderDestroy");
        lib.Bind(subscribe, "JxlDecoderSubscribeEvents");
        lib.Bind(setRunner, "JxlDecoderSetParallelRunner");
        lib.Bind(setInput, "JxlDecoderSetInput");
        lib.Bind(closeInput, "JxlDecoderCloseInput");
        lib.Bind(process, "JxlDecoderProcessInput");
        lib.Bind(basicInfo, "JxlDecoderGetBasicInfo");
        lib.Bind(bufferSize, "JxlDecoderImageOutBufferSize");
        lib.Bind(setBuffer, "JxlDecoderSetImageOutBuffer");
        lib.Bind(setCallback, "JxlDecoderSetImageOutCallback");
        lib.Bind(runner, "JxlResizableParallelRunner");
        lib.Bind(createRunner, "JxlResizableParallelRunnerCreate");
        lib.Bind(setThreads, "JxlResizableParallelRunnerSetThreads");
        lib.Bind(suggestThreads, "JxlResizableParallelRunnerSuggestThreads");
        lib.Bind(destroyRunner, "JxlResizableParallelRunnerDestroy");
    }
};

const JxlApi& Api() {
    static const CodecLibrary library(kFormat, {RASTREL_SONAME_JXL, RASTREL_SONAME_JXL_THREADS});
    static const JxlApi api(library);
    return api;
}

// Counts what libjxl holds and refuses what would go beyond the budget. Each
// block carries its size in front, so that freeing can give it back.
class Budget {
  public:
    explicit Budget(std::uint64_t limit) : limit_(limit) {}
    void Raise(std::uint64_t limit) { limit_.store(limit); }
    JxlMemoryManager manager() { return {this, &Allocate, &Free}; }

  private:
    static constexpr std::size_t kHeader = alignof(std::max_align_t);

    static void* Allocate(void* opaque, size_t size) {
        auto* self = static_cast<Budget*>(opaque);
        if (size > std::numeric_limits<std::size_t>::max() - kHeader) return nullptr;
        const std::uint64_t after = self->used_.fetch_add(size) + size;
        if (after > self->limit_.load()) {
            self->used_.fetch_sub(size);
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (block == nullptr) {
            self->used_.fetch_sub(size);
            return nullptr;
        }
        *reinterpret_cast<std::size_t*>(block) = size;
        return block + kHeader;
    }
    static void Free(void* opaque, void* address) {
        if (address == nullptr) return;
        auto* block = static_cast<unsigned char*>(address) - kHeader;
        static_cast<Budget*>(opaque)->used_.fetch_sub(*reinterpret_cast<std::size_t*>(block));
        std::free(block);
    }

    std::atomic<std::uint64_t> limit_;
    std::atomic<std::uint64_t> used_{0};
};

// What libjxl writes into: the picture's own rows for 8-bit samples (red and
// blue exchanged afterwards), else a buffer of 16-bit samples reduced later.
// libjxl's callback output would save that pass but costs more than it saves.
struct Output {
    Bitmap picture;
    bool alpha = false;
    bool deep = false;
    std::vector<std::uint8_t> samples;  // deep samples, rows without padding

    void ReduceDeepSamples() {
        const std::size_t rowBytes = std::size_t{picture.width()} * (alpha ? 8 : 6);
        for (std::uint32_t y = 0; y < picture.height(); ++y) {
            CopyRgbRun16(samples.data() + y * rowBytes, picture.row(y), picture.width(), alpha,
                         65535);
        }
    }
};

// One row of 8-bit samples from red-green-blue to the picture's order; run on
// libjxl's threads.
int NoInit(void*, size_t) {
    return 0;
}
void SwapRedBlue(void* opaque, std::uint32_t y, size_t) {
    Output& out = *static_cast<Output*>(opaque);
    const std::size_t channels = out.alpha ? 4 : 3;
    std::uint8_t* p = out.picture.row(y);
    for (std::uint32_t x = 0; x < out.picture.width(); ++x, p += channels) std::swap(p[0], p[2]);
}

// Pieces of rows as libjxl's threads finish them, in no fixed order, put
// together and handed to the consumer top-down as each row is whole. Only
// the rows between the last one handed over and the furthest one begun are
// held; their buffers are used again.
class RowAssembly {
  public:
    RowAssembly(RowConsumer& consumer, std::uint32_t width, std::uint32_t height, bool alpha,
                bool deep)
        : consumer_(consumer),
          width_(width),
          alpha_(alpha),
          deep_(deep),
          rowBytes_(std::size_t{width} * (alpha ? 4 : 3)),
          rows_(height) {}

    static void Take(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
        static_cast<RowAssembly*>(opaque)->Piece(x, y, count,
                                                 static_cast<const std::uint8_t*>(pixels));
    }

    // Once libjxl has returned: what went wrong on its threads first.
    void Rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }
    // After the frame: that too, or rows it never gave.
    void Check() const {
        Rethrow();
        if (next_ != rows_.size()) Invalid("pixels missing from the decoded frame");
    }

  private:
    struct Row {
        std::unique_ptr<std::uint8_t[]> pixels;
        std::uint32_t missing = 0;
    };

    void Piece(std::size_t x, std::size_t y, std::size_t count, const std::uint8_t* pixels) {
        std::uint8_t* out = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (error_) return;
            if (y < next_ || y >= rows_.size() || x > width_ || count > width_ - x) {
                Fail("pixels outside the picture");
                return;
            }
            Row& row = rows_[y];
            if (!row.pixels) {
                if (spare_.empty()) {
                    row.pixels.reset(new (std::nothrow) std::uint8_t[rowBytes_]);
                    if (!row.pixels) {
                        error_ = std::make_exception_ptr(std::bad_alloc());
                        return;
                    }
                } else {
                    row.pixels = std::move(spare_.back());
                    spare_.pop_back();
                }
                row.missing = width_;
            }
            if (count > row.missing) {
                Fail("pixels given twice");
                return;
            }
            out = row.pixels.get() + x * (alpha_ ? 4 : 3);
        }
        // Each pixel comes once, so no other thread writes these bytes.
        if (deep_) {
            CopyRgbRun16(pixels, out, count, alpha_, 65535);
        } else {
            CopyRgbRun(pixels, out, count, alpha_);
        }
        std::lock_guard lock(mutex_);
        if (error_) return;
        rows_[y].missing -= static_cast<std::uint32_t>(count);
        try {
            while (next_ < rows_.size() && rows_[next_].pixels && rows_[next_].missing == 0) {
                std::memcpy(consumer_.Lend(1)[0], rows_[next_].pixels.get(), rowBytes_);
                consumer_.Written(1);
                spare_.push_back(std::move(rows_[next_].pixels));
                ++next_;
            }
        } catch (...) {
            // Not through libjxl: it stops nothing, the rest is ignored.
            error_ = std::current_exception();
        }
    }

    void Fail(const char* detail) {
        error_ =
            std::make_exception_ptr(GraphicError(GraphicErrorKind::InvalidImage, kFormat, detail));
    }

    [[noreturn]] static void Invalid(const char* detail) {
        throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, detail);
    }

    RowConsumer& consumer_;
    const std::uint32_t width_;
    const bool alpha_, deep_;
    const std::size_t rowBytes_;
    std::mutex mutex_;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<std::uint8_t[]>> spare_;
    std::size_t next_ = 0;
    std::exception_ptr error_;
};

class Decoder {
  public:
    Decoder(const JxlApi& api, Budget& budget) : api_(api) {
        const JxlMemoryManager manager = budget.manager();
        d_ = api.create(&manager);
        if (d_ == nullptr) ThrowTooLarge(kFormat);
        // Its threads start once the picture's size is known.
        runner_ = api.createRunner(&manager);
        if (runner_ == nullptr) {
            api.destroy(d_);
            ThrowTooLarge(kFormat);
        }
    }
    ~Decoder() {
        api_.destroy(d_);
        api_.destroyRunner(runner_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    JxlDecoder* get() const { return d_; }
    void* runner() const { return runner_; }

  private:
    const JxlApi& api_;
    JxlDecoder* d_ = nullptr;
    void* runner_ = nullptr;
};

[[noreturn]] void Invalid(const char* detail) {
    throw GraphicError(GraphicErrorKind::InvalidImage, kFormat, detail);
}

}  // namespace

Bitmap ReadJxl(const ReadSource& src, std::uint64_t maxPixels) {
    return ReadJxl(src, maxPixels, nullptr);
}

Bitmap ReadJxl(const ReadSource& src, std::uint64_t maxPixels, RowConsumer* consumer) {
    const JxlApi& api = Api();
    Budget budget(kBudgetBase);
    Decoder d(api, budget);
    if (api.setRunner(d.get(), api.runner, d.runner()) != JXL_DEC_SUCCESS ||
        api.subscribe(d.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        api.setInput(d.get(), src.data.data(), src.data.size()) != JXL_DEC_SUCCESS) {
        Invalid("the decoder refused its settings");
    }
    api.closeInput(d.get());

    Output out;
    std::unique_ptr<RowAssembly> rows;
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        switch (api.process(d.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info;
                if (api.basicInfo(d.get(), &info) != JXL_DEC_SUCCESS) Invalid("no basic info");
                // Orientations 5 to 8 exchange the sides of what libjxl gives.
                const bool swap = info.orientation >= JXL_ORIENT_TRANSPOSE;
                const std::uint32_t w = swap ? info.ysize : info.xsize;
                const std::uint32_t h = swap ? info.xsize : info.ysize;
                CheckCodecSize(w, h, maxPixels, kFormat);
                budget.Raise(kBudgetBase + kBudgetPerPixel * std::uint64_t{w} * h);
                api.setThreads(d.runner(),
                               std::min<std::size_t>(api.suggestThreads(w, h),
                                                     CodecThreads(std::uint64_t{w} * h)));
                out.alpha = info.alpha_bits > 0;
                out.deep = info.bits_per_sample > 8;
                format.num_channels = out.alpha ? 4 : 3;
                format.data_type = out.deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
                if (consumer && !info.have_animation && info.orientation == JXL_ORIENT_IDENTITY &&
                    consumer->Begin(
                        {w, h, out.alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24, {}})) {
                    rows = std::make_unique<RowAssembly>(*consumer, w, h, out.alpha, out.deep);
                    break;
                }
                // 8-bit rows padded to 4 bytes, as the picture's are.
                format.align = out.deep ? 0 : 4;
                out.picture = CodecBitmap(w, h, out.alpha, kFormat);
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                if (rows) {
                    if (api.setCallback(d.get(), &format, RowAssembly::Take, rows.get()) !=
                        JXL_DEC_SUCCESS) {
                        Invalid("the decoder refused its output");
                    }
                    break;
                }
                if (out.picture.empty()) Invalid("no basic info");
                const Bitmap& picture = out.picture;
                const std::size_t rowBytes =
                    out.deep ? std::size_t{picture.width()} * format.num_channels * 2
                             : picture.stride();
                size_t size = 0;
                if (api.bufferSize(d.get(), &format, &size) != JXL_DEC_SUCCESS ||
                    size > rowBytes * picture.height() ||
                    size < rowBytes * (picture.height() - 1)) {
                    Invalid("unexpected output size");
                }
                std::uint8_t* buffer = out.picture.data();
                if (out.deep) {
                    out.samples.resize(rowBytes * picture.height());
                    buffer = out.samples.data();
                }
                if (api.setBuffer(d.get(), &format, buffer, size) != JXL_DEC_SUCCESS) {
                    Invalid("the decoder refused its output");
                }
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // The first frame is all we show.
                if (rows) {
                    rows->Check();
                    return {};
                }
                if (out.deep) {
                    out.ReduceDeepSamples();
                } else if (api.runner(d.runner(), &out, NoInit, SwapRedBlue, 0,
                                      out.picture.height()) != 0) {
                    Invalid("the decoder's threads failed");
                }
                return std::move(out.picture);
            case JXL_DEC_NEED_MORE_INPUT:
                throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, kFormat);
            case JXL_DEC_SUCCESS:
                Invalid("no frame");
            case JXL_DEC_ERROR:
                if (rows) rows->Rethrow();
                Invalid("libjxl could not decode it");
            default:
                Invalid("unexpected decoder event");
        }
    }
}

}  // namespace rastrel
