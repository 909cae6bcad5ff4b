// JPEG XL files (.jxl) through libjxl: bare codestreams and the ISO BMFF
// container, lossless and lossy, recompressed JPEG files included. The first
// frame as shown (animation frames composed, the codestream's orientation
// applied by libjxl) with alpha kept straight; up to 8 bits a sample come out
// as libjxl rounds them, deeper samples as 16-bit values reduced as 16-bit
// samples are. Colour stays in the encoding the file names; ICC profiles are
// not applied. All of libjxl's memory goes through a budget, so a small file
// cannot make it allocate far beyond what the picture's size needs.
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/errors.h"
#include "core/threads.h"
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

struct Output {
    Bitmap* picture;
    bool alpha;
    bool deep;
};

// Called by libjxl's threads, each with its own run of one row.
void TakeRun(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    const Output& out = *static_cast<const Output*>(opaque);
    Bitmap& picture = *out.picture;
    if (y >= picture.height() || x > picture.width() || count > picture.width() - x) return;
    const std::size_t channels = out.alpha ? 4 : 3;
    std::uint8_t* dest = picture.row(static_cast<std::uint32_t>(y)) + x * channels;
    const auto* from = static_cast<const std::uint8_t*>(pixels);
    if (out.deep) {
        CopyRgbRun16(from, dest, count, out.alpha, 65535);
    } else {
        CopyRgbRun(from, dest, count, out.alpha);
    }
}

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
    const JxlApi& api = Api();
    Budget budget(kBudgetBase);
    Decoder d(api, budget);
    if (api.setRunner(d.get(), api.runner, d.runner()) != JXL_DEC_SUCCESS ||
        api.subscribe(d.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        api.setInput(d.get(), src.data.data(), src.data.size()) != JXL_DEC_SUCCESS) {
        Invalid("the decoder refused its settings");
    }
    api.closeInput(d.get());

    Bitmap out;
    Output output{&out, false, false};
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
                // Threads for a large picture only: starting them costs more
                // than a small one takes to decode.
                api.setThreads(d.runner(), std::min<std::size_t>(api.suggestThreads(w, h),
                                                                 WorkerThreadLimit()));
                output.alpha = info.alpha_bits > 0;
                output.deep = info.bits_per_sample > 8;
                format.num_channels = output.alpha ? 4 : 3;
                format.data_type = output.deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
                out = CodecBitmap(w, h, output.alpha, kFormat);
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                size_t expected = 0;
                const std::size_t sampleBytes = output.deep ? 2 : 1;
                if (out.empty() || api.bufferSize(d.get(), &format, &expected) != JXL_DEC_SUCCESS ||
                    expected != std::size_t{out.width()} * out.height() * format.num_channels *
                                    sampleBytes) {
                    Invalid("unexpected output size");
                }
                if (api.setCallback(d.get(), &format, TakeRun, &output) != JXL_DEC_SUCCESS) {
                    Invalid("the decoder refused its output");
                }
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                return out;  // the first frame is all we show
            case JXL_DEC_NEED_MORE_INPUT:
                throw GraphicError(GraphicErrorKind::UnexpectedEndOfFile, kFormat);
            case JXL_DEC_SUCCESS:
                Invalid("no frame");
            case JXL_DEC_ERROR:
                Invalid("libjxl could not decode it");
            default:
                Invalid("unexpected decoder event");
        }
    }
}

}  // namespace rastrel
