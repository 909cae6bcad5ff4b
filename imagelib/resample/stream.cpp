#include "resample/stream.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "resample/contributors.h"
#include "resample/passes.h"

namespace rastrel {

struct ResampleStream::State {
    const std::uint8_t* data;
    std::uint32_t width, height, newWidth, newHeight;
    AxisWeights across, down;
    unsigned threads;
    std::unique_ptr<resample_detail::FastResampler> resampler;
    resample_detail::SourceRows rows;
    std::uint32_t part = 1;

    std::atomic<std::uint32_t> next{0};
    std::mutex lock;
    std::condition_variable wake;
    std::uint32_t ready = 0;     // guarded by lock
    std::uint32_t notified = 0;  // decoding thread only
    bool stopped = false;        // guarded by lock
    bool abandoned = false;      // guarded by lock
    std::exception_ptr error;    // guarded by lock
    std::vector<std::thread> workers;

    // Takes parts in order and does each once its rows are there.
    void Work(bool waitForRows) {
        try {
            for (;;) {
                const std::uint32_t begin = next.fetch_add(part, std::memory_order_relaxed);
                if (begin >= height) return;
                const std::uint32_t end = std::min(height, begin + part);
                if (waitForRows) {
                    std::unique_lock l(lock);
                    wake.wait(l, [&] { return ready >= end || stopped; });
                    // Stopped with the rows there (the last parts at Finish): still done.
                    if (ready < end) return;
                }
                resampler->Horizontal(rows, begin, end);
            }
        } catch (...) {
            std::lock_guard l(lock);
            if (!error) error = std::current_exception();
            stopped = true;
            wake.notify_all();
        }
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
};

ResampleStream::ResampleStream(const Bitmap& picture, std::uint32_t newWidth,
                               std::uint32_t newHeight, FilterIndex filter,
                               const ResampleOptions& options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.data = picture.data();
    s.width = picture.width();
    s.height = picture.height();
    s.newWidth = newWidth;
    s.newHeight = newHeight;
    if (picture.format() != PixelFormat::Bgr24 || picture.empty() || newWidth == 0 ||
        newHeight == 0) {
        throw Error("EInvalidArgument",
                    "Only non-empty 24-bit pictures are resampled as they load");
    }
    const float radius = DefaultRadius(filter);
    s.across = ComputeAxisWeights(s.width, newWidth, filter, radius);
    s.down = ComputeAxisWeights(s.height, newHeight, filter, radius);
    const bool avx2 = options.path != ResampleOptions::Path::Portable && HasAvx2Path();
    s.threads =
        options.threads != 0 ? options.threads : resample_detail::ChooseThreads(s.across, s.down);
    s.resampler = std::make_unique<resample_detail::FastResampler>(s.across, s.down, avx2);
    s.rows = resample_detail::SourceRows::Fixed(picture);
    // Parts of a few dozen rows: small enough to follow the decoder closely.
    s.part = std::max<std::uint32_t>(1, std::min<std::uint32_t>(32, s.height / (s.threads * 4)));
    // One worker keeps up with a decoder for the usual reductions; more of them
    // only take memory bandwidth and processor time from the decoder (measured).
    // What is left when the last row arrives is shared out in Finish; limited
    // to one thread, all of it is done there.
    const unsigned workers = s.threads > 1 ? 1 : 0;
    try {
        for (unsigned i = 0; i < workers; ++i) s.workers.emplace_back([&s] { s.Work(true); });
    } catch (...) {
        s.Stop();
        throw;
    }
}

ResampleStream::~ResampleStream() {
    if (state_) state_->Stop();
}

void ResampleStream::RowsReady(std::uint32_t rows) noexcept {
    State& s = *state_;
    // Waking the workers for every row or two would cost the decoder more than
    // the parts it saves; every 16 rows, and the last, is enough.
    if (rows < s.notified + 16 && rows < s.height) return;
    s.notified = rows;
    {
        std::lock_guard l(s.lock);
        s.ready = std::max(s.ready, rows);
    }
    s.wake.notify_all();
}

void ResampleStream::Abandon() noexcept {
    {
        std::lock_guard l(state_->lock);
        state_->abandoned = true;
    }
    state_->Stop();
}

bool ResampleStream::Matches(const Bitmap& picture, std::uint32_t newWidth,
                             std::uint32_t newHeight) const {
    const State& s = *state_;
    return picture.data() == s.data && picture.width() == s.width && picture.height() == s.height &&
           picture.format() == PixelFormat::Bgr24 && newWidth == s.newWidth &&
           newHeight == s.newHeight;
}

void ResampleStream::Finish(const RowSink& sink) {
    State& s = *state_;
    {
        std::lock_guard l(s.lock);
        if (s.abandoned) {
            throw Error("EInvalidOperation", "The picture was abandoned before it was resampled");
        }
    }
    s.notified = 0;
    RowsReady(s.height);
    const std::uint32_t left = s.height - std::min(s.height, s.next.load());
    const unsigned helpers = std::min<unsigned>(s.threads > 2 ? s.threads - 2 : 0, left / s.part);
    std::vector<std::thread> extra;
    try {
        for (unsigned i = 0; i < helpers; ++i) extra.emplace_back([&s] { s.Work(false); });
    } catch (...) {
        // Fewer helpers: this thread and the worker share the rest.
    }
    s.Work(false);
    for (auto& t : extra) t.join();
    s.Stop();
    if (s.error) std::rethrow_exception(s.error);
    resample_detail::RowOutput output{s.newWidth, s.newHeight, nullptr, &sink};
    s.resampler->Vertical(output, s.threads);
}

}  // namespace rastrel
