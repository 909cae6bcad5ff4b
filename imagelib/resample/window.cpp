#include "resample/window.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "core/checked.h"
#include "core/errors.h"
#include "resample/contributors.h"
#include "resample/passes.h"
#include "resample/source_rows.h"

namespace rastrel {

using namespace resample_detail;

namespace {

// Rows a task takes: small enough to follow the decoder closely, large enough
// that the lock is rare.
constexpr std::uint32_t kSourceChunk = 8;
constexpr std::uint32_t kTargetChunk = 4;
// Source rows lent out or waiting for the horizontal pass.
constexpr std::uint32_t kSourceSlots = 64;

struct Task {
    enum class Kind { None, Across, Down } kind = Kind::None;
    std::uint32_t begin = 0, end = 0;
};

}  // namespace

struct WindowResampler::State {
    std::uint32_t sw, sh, tw, th;
    PixelFormat format;
    std::vector<PaletteEntry> palette;
    RowSink sink;
    bool avx2;

    PackedRowTaps taps;
    PackedColumnTaps columns;
    std::int32_t minLeft = 0;
    std::uint32_t span = 0;
    std::size_t extPixels = 0;
    std::size_t rowBytes = 0;  // of a work or target row

    // Lowest and highest source row of each target row's window, and the
    // lowest row any window from j on still needs.
    std::vector<std::int64_t> lo, hi, keepFrom;

    std::uint32_t sourceSlots = 0;
    std::size_t sourceStride = 0;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t*> lent;
    std::uint32_t workSlots = 0;
    std::size_t workStride = 0;
    std::vector<std::uint8_t> work;

    std::mutex lock;
    std::condition_variable wake;
    std::uint32_t committed = 0;  // source rows written
    std::uint32_t acrossNext = 0, acrossDone = 0;
    std::uint32_t downNext = 0, downDone = 0;
    std::vector<std::uint8_t> acrossFinished, downFinished;
    bool stopped = false;
    bool lending = false;  // the reader waits for room
    std::exception_ptr error;
    unsigned helpers = 0;  // workers running; guarded by lock
    std::vector<std::thread> workers;

    // The next task that can run now; under the lock.
    Task Take() {
        if (downNext < th) {
            std::uint32_t end = downNext;
            while (end < th && end < downNext + kTargetChunk && hi[end] < acrossDone) ++end;
            if (end > downNext) {
                const Task t{Task::Kind::Down, downNext, end};
                downNext = end;
                return t;
            }
        }
        // Whole parts only while rows still come: a part of one row costs
        // more in waking threads than it saves.
        if (acrossNext < committed && (committed - acrossNext >= kSourceChunk || committed == sh)) {
            const auto end = static_cast<std::uint32_t>(std::min<std::int64_t>(
                {std::int64_t{committed}, std::int64_t{acrossNext} + kSourceChunk, Room()}));
            if (end > acrossNext) {
                const Task t{Task::Kind::Across, acrossNext, end};
                acrossNext = end;
                return t;
            }
        }
        return {};
    }

    // The first source row whose work slot is not free yet: a slot comes round
    // again once no target row still to make needs its row, and once that
    // row's own horizontal pass is over (rows no window uses at all, as in
    // strong reductions, would otherwise let the ring run past a pass still
    // writing the slot).
    std::int64_t Room() const {
        return std::min<std::int64_t>(keepFrom[downDone], acrossDone) + workSlots;
    }

    // Marks a task done and wakes the others when it lets something new
    // happen: a target row, a part held back by the ring, or a waiting reader.
    void Done(const Task& t) {
        bool news = lending || (acrossNext < committed && acrossNext >= Room());
        if (t.kind == Task::Kind::Across) {
            std::fill(acrossFinished.begin() + t.begin, acrossFinished.begin() + t.end, 1);
            while (acrossDone < sh && acrossFinished[acrossDone]) ++acrossDone;
            news = news || (downNext < th && hi[downNext] < acrossDone) || acrossDone == sh;
        } else {
            std::fill(downFinished.begin() + t.begin, downFinished.begin() + t.end, 1);
            while (downDone < th && downFinished[downDone]) ++downDone;
            news = news || downDone == th;
        }
        if (news) wake.notify_all();
    }

    // One thread's line buffers; the extended row is zeroed once, so padding reads zeros.
    struct Scratch {
        std::vector<std::uint8_t> ext, bgr, out;
        std::vector<const std::uint8_t*> rows;
        Scratch() = default;
        Scratch(std::size_t extBytes, std::size_t bgrBytes, std::size_t outBytes)
            : ext(extBytes), bgr(bgrBytes), out(outBytes) {}
    };
    Scratch NewScratch() const {
        return Scratch(extPixels * 3 + 32, std::size_t{sw} * 3, rowBytes + 1);
    }

    void Run(const Task& t, Scratch& s) {
        if (t.kind == Task::Kind::Across) {
            auto horizontal = avx2 ? HorizontalRowAvx2 : HorizontalRowPortable;
            for (std::uint32_t r = t.begin; r < t.end; ++r) {
                const std::uint8_t* row =
                    RowAsBgr24(source.data() + std::size_t{r % sourceSlots} * sourceStride, sw,
                               format, palette, s.bgr.data());
                ExtendRow(row, sw, minLeft, span, s.ext.data());
                std::uint8_t* out = work.data() + std::size_t{r % workSlots} * workStride;
                horizontal(s.ext.data(), taps, out);
                std::memset(out + rowBytes, 0, workStride - rowBytes);
            }
            return;
        }
        auto vertical = avx2 ? VerticalRowAvx2 : VerticalRowPortable;
        for (std::uint32_t j = t.begin; j < t.end; ++j) {
            const std::uint32_t first = columns.begin[j];
            const std::uint32_t count = columns.begin[j + 1] - first;
            s.rows.resize(count);
            for (std::uint32_t k = 0; k < count; ++k) {
                s.rows[k] =
                    work.data() + std::size_t{columns.rows[first + k] % workSlots} * workStride;
            }
            const std::int32_t total = columns.total[j];
            const ColumnTaps column{s.rows.data(), columns.weights.data() + first, count, total,
                                    QuotientByReciprocal(total)};
            vertical(column, s.out.data(), rowBytes);
            sink(j, s.out.data());
        }
    }

    // Runs tasks until `until` holds (under the lock), waiting for others'
    // tasks when none is left to take. Returns with the lock held.
    template <class Until>
    void Help(std::unique_lock<std::mutex>& l, Scratch& s, Until&& until) {
        while (!until() && !error) {
            const Task t = Take();
            if (t.kind == Task::Kind::None) {
                if (helpers == 0) throw Error("EInvalidOperation", "Resampling stalled");
                wake.wait(l);
                continue;
            }
            l.unlock();
            try {
                Run(t, s);
            } catch (...) {
                l.lock();
                if (!error) error = std::current_exception();
                wake.notify_all();
                return;
            }
            l.lock();
            Done(t);
        }
    }

    void Work() {
        Scratch s = NewScratch();
        std::unique_lock l(lock);
        Help(l, s, [&] { return stopped || downDone == th; });
    }

    void Stop() noexcept {
        {
            std::lock_guard l(lock);
            stopped = true;
        }
        wake.notify_all();
        for (auto& w : workers) {
            if (w.joinable()) w.join();
        }
        workers.clear();
    }

    Scratch own;  // the calling thread's
};

WindowResampler::WindowResampler(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                 std::vector<PaletteEntry> palette, std::uint32_t newWidth,
                                 std::uint32_t newHeight, FilterIndex filter, RowSink sink,
                                 const ResampleOptions& options)
    : state_(std::make_unique<State>()) {
    if (width == 0 || height == 0 || newWidth == 0 || newHeight == 0) {
        throw Error("EInvalidArgument", "Only non-empty pictures are resampled by rows");
    }
    State& s = *state_;
    s.sw = width;
    s.sh = height;
    s.tw = newWidth;
    s.th = newHeight;
    s.format = format;
    s.palette = std::move(palette);
    s.sink = std::move(sink);
    using Path = ResampleOptions::Path;
    s.avx2 = options.path != Path::Portable && options.path != Path::Scalar && HasAvx2Path();

    const float radius = DefaultRadius(filter);
    const AxisWeights across = ComputeAxisWeights(width, newWidth, filter, radius);
    const AxisWeights down = ComputeAxisWeights(height, newHeight, filter, radius);
    s.taps = PackRowTaps(across, s.avx2);
    s.columns = PackColumnTaps(down);
    s.minLeft = across.minLeft;
    s.span = static_cast<std::uint32_t>(across.maxRight - across.minLeft + 1);
    std::uint32_t lastStart = 0;
    for (std::uint32_t start : s.taps.start) lastStart = std::max(lastStart, start);
    s.extPixels = std::max<std::size_t>(s.span, std::size_t{lastStart} + s.taps.taps) + 8;
    s.rowBytes = MulOrThrow(newWidth, 3, "bitmap");

    // A window with no rows (all weights 0) is ready from the start.
    s.lo.assign(newHeight, std::numeric_limits<std::int64_t>::max());
    s.hi.assign(newHeight, -1);
    for (std::uint32_t j = 0; j < newHeight; ++j) {
        for (std::uint32_t k = s.columns.begin[j]; k < s.columns.begin[j + 1]; ++k) {
            s.lo[j] = std::min<std::int64_t>(s.lo[j], s.columns.rows[k]);
            s.hi[j] = std::max<std::int64_t>(s.hi[j], s.columns.rows[k]);
        }
    }
    s.keepFrom.assign(std::size_t{newHeight} + 1, height);
    std::int64_t widest = 1;
    for (std::uint32_t j = newHeight; j-- > 0;) {
        s.keepFrom[j] = std::min(s.keepFrom[j + 1], s.lo[j]);
        widest = std::max(widest, s.hi[j] - s.keepFrom[j] + 1);
    }

    // The reader decodes on the calling thread; workers need only keep up with
    // it. More of them than that take processor time and memory bandwidth from
    // the decoder and make the whole slower (measured on a 24 MP JPEG): one
    // worker for every eight multiply-adds (and copied target pixels) a source
    // pixel costs, at least one, within the thread limit.
    const unsigned threads =
        options.threads != 0 ? options.threads : resample_detail::ChooseThreads(across, down);
    const double perPixel = (double(across.weights.size()) * height +
                             double(down.weights.size()) * newWidth + 20.0 * newWidth * newHeight) /
                            (double(width) * height);
    const auto wanted = static_cast<unsigned>(std::clamp(std::lround(perPixel / 8.0), 1L, 64L));
    const unsigned workers = threads > 1 ? std::min(threads - 1, wanted) : 0;
    // The window, and room for the parts in flight behind it.
    s.workSlots = static_cast<std::uint32_t>(
        std::min<std::int64_t>(height, widest + std::int64_t{kSourceChunk} * (workers + 2)));
    s.workStride = (s.rowBytes + 32 + 31) & ~std::size_t{31};
    s.work.assign(MulOrThrow(s.workSlots, s.workStride, "bitmap"), 0);
    s.sourceSlots = std::min(height, std::max(kSourceSlots, kSourceChunk * 4 * (workers + 1)));
    s.sourceStride = (Bitmap::RowBytes(width, format) + 31) & ~std::size_t{31};
    s.source.assign(MulOrThrow(s.sourceSlots, s.sourceStride, "bitmap"), 0);
    s.lent.resize(s.sourceSlots);
    s.acrossFinished.assign(height, 0);
    s.downFinished.assign(newHeight, 0);
    s.own = s.NewScratch();
    s.helpers = workers;
    try {
        for (unsigned i = 0; i < workers; ++i) s.workers.emplace_back([&s] { s.Work(); });
    } catch (...) {
        // Fewer workers: this thread does the rest when it waits or finishes.
        std::lock_guard l(s.lock);
        s.helpers = static_cast<unsigned>(s.workers.size());
    }
}

WindowResampler::~WindowResampler() {
    state_->Stop();
}

std::span<std::uint8_t* const> WindowResampler::Lend(std::uint32_t wanted) {
    State& s = *state_;
    std::unique_lock l(s.lock);
    if (s.committed >= s.sh) throw Error("EInvalidOperation", "More rows than the picture has");
    auto free = [&] { return s.sourceSlots - (s.committed - s.acrossDone); };
    s.lending = true;
    s.Help(l, s.own, [&] { return free() > 0; });
    s.lending = false;
    if (s.error) std::rethrow_exception(s.error);
    const std::uint32_t n = std::min({std::max(wanted, 1u), free(), s.sh - s.committed});
    for (std::uint32_t i = 0; i < n; ++i) {
        s.lent[i] =
            s.source.data() + std::size_t{(s.committed + i) % s.sourceSlots} * s.sourceStride;
    }
    return {s.lent.data(), n};
}

void WindowResampler::Written(std::uint32_t count) {
    State& s = *state_;
    std::unique_lock l(s.lock);
    s.committed = std::min(s.sh, s.committed + count);
    if (s.committed - s.acrossNext >= kSourceChunk || s.committed == s.sh) s.wake.notify_all();
    // Alone, this thread does the work while the rows are still in its cache.
    if (s.helpers == 0) {
        for (Task t; (t = s.Take()).kind != Task::Kind::None;) {
            l.unlock();
            s.Run(t, s.own);
            l.lock();
            s.Done(t);
        }
    }
}

void WindowResampler::Finish() {
    State& s = *state_;
    {
        std::unique_lock l(s.lock);
        if (s.committed < s.sh) throw Error("EInvalidOperation", "Rows of the picture are missing");
        s.Help(l, s.own, [&] { return s.downDone == s.th; });
    }
    s.Stop();
    if (s.error) std::rethrow_exception(s.error);
}

}  // namespace rastrel
