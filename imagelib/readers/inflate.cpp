#include "readers/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

namespace rastrel {

struct TInflater::State {
    // Zeroed because inflateInit reads the allocator fields; null there selects zlib's own.
    z_stream z{};
};

TInflater::TInflater(std::vector<std::span<const std::uint8_t>> inputs)
    : state_(new State), inputs_(std::move(inputs)) {
    if (inflateInit(&state_->z) != Z_OK) {
        // The destructor does not run when the constructor throws, so the state is freed here.
        delete state_;
        throw std::bad_alloc();
    }
}

TInflater::TInflater(InflateInput& input)
    : TInflater(std::vector<std::span<const std::uint8_t>>{}) {
    input_ = &input;
}

void TInflater::LeaveCheck() {
    inflateValidate(&state_->z, 0);
}

std::uint32_t TInflater::StoredCheck() const {
    return (std::uint32_t{tail_[0]} << 24) | (std::uint32_t{tail_[1]} << 16) |
           (std::uint32_t{tail_[2]} << 8) | std::uint32_t{tail_[3]};
}

TInflater::~TInflater() {
    inflateEnd(&state_->z);
    delete state_;
}

std::size_t TInflater::Read(std::uint8_t* out, std::size_t n) {
    z_stream& z = state_->z;
    std::size_t done = 0;
    while (done < n && status_ == Status::Ok) {
        if (z.avail_in == 0) {
            if (input_) {
                if (piece_.empty()) piece_ = input_->Next();
            } else {
                while (next_ < inputs_.size() && inputs_[next_].empty()) ++next_;
            }
            if (input_ ? piece_.empty() : next_ == inputs_.size()) {
                status_ = Status::InputExhausted;
                break;
            }
            // zlib counts in 32 bits; a larger span is fed in pieces.
            auto& in = input_ ? piece_ : inputs_[next_];
            const std::size_t piece =
                std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max());
            z.next_in = const_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(piece);
            in = in.subspan(piece);
        }
        const std::size_t want = std::min<std::size_t>(n - done, std::numeric_limits<uInt>::max());
        z.next_out = out + done;
        z.avail_out = static_cast<uInt>(want);
        const Bytef* const from = z.next_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        done += want - z.avail_out;
        // The stored check value is the stream's last four bytes, which may
        // come in pieces.
        const auto used = static_cast<std::size_t>(z.next_in - from);
        const std::size_t keep = std::min<std::size_t>(used, 4);
        std::memmove(tail_, tail_ + keep, 4 - keep);
        std::memcpy(tail_ + 4 - keep, z.next_in - keep, keep);
        if (rc == Z_STREAM_END) {
            status_ = Status::StreamEnd;
        } else if (rc == Z_BUF_ERROR) {
            // No progress possible: more input is needed (handled above) or
            // the output is full.
            if (z.avail_in != 0 && z.avail_out != 0) status_ = Status::DataError;
        } else if (rc != Z_OK) {
            status_ = Status::DataError;
        }
    }
    return done;
}

}  // namespace rastrel

namespace rastrel {

struct RowInflater::State {
    State(TInflater& in, std::size_t bytes, std::uint32_t count)
        : inflater(in), rowBytes(bytes), rows(count), ring(bytes * kSlots) {}

    TInflater& inflater;
    std::size_t rowBytes;
    std::uint32_t rows;
    static constexpr std::uint32_t kSlots = 32;
    static constexpr std::uint32_t kWakeRows = 8;
    std::vector<std::uint8_t> ring;

    std::mutex lock;
    std::condition_variable wake;
    std::uint32_t filled = 0;    // rows inflated
    std::uint32_t released = 0;  // rows whose slots may be used again
    std::uint32_t taken = 0;     // rows handed out
    bool ended = false;          // the stream stopped before `rows`, or all are in
    bool extra = false;          // data beyond the last row
    bool stopped = false;
    std::thread worker;

    std::uint8_t* Slot(std::uint32_t row) {
        return ring.data() + std::size_t{row % kSlots} * rowBytes;
    }

    // Inflates row `row` into its slot; false when the stream ends first.
    bool Inflate(std::uint32_t row) { return inflater.Read(Slot(row), rowBytes) == rowBytes; }

    void Run() {
        std::unique_lock l(lock);
        for (std::uint32_t row = 0; row < rows; ++row) {
            wake.wait(l, [&] { return stopped || row - released < kSlots; });
            if (stopped) return;
            l.unlock();
            const bool whole = Inflate(row);
            l.lock();
            if (!whole) break;
            filled = row + 1;
            // A reader that waits hears of rows a few at a time: waking it for
            // each one cost more than undoing its filters (a 4K PNG: 2160 wake-ups).
            if (filled - taken >= kWakeRows || filled == rows) wake.notify_all();
        }
        if (filled == rows) {
            l.unlock();
            std::uint8_t byte;
            const bool more = inflater.Read(&byte, 1) == 1;
            l.lock();
            extra = more;
        }
        ended = true;
        wake.notify_all();
    }
};

RowInflater::RowInflater(TInflater& inflater, std::size_t rowBytes, std::uint32_t rows, bool ahead)
    : state_(std::make_unique<State>(inflater, rowBytes, rows)) {
    State& s = *state_;
    if (ahead) s.worker = std::thread([&s] { s.Run(); });
}

RowInflater::~RowInflater() {
    State& s = *state_;
    if (!s.worker.joinable()) return;
    {
        std::lock_guard l(s.lock);
        // The worker looks at this only between rows, so the join may wait for a row in progress.
        s.stopped = true;
    }
    s.wake.notify_all();
    s.worker.join();
}

// With a worker, a returned row survives one further call and may be overwritten from the second
// on, so the caller can still read the previous row.
std::uint8_t* RowInflater::Next() {
    State& s = *state_;
    const std::uint32_t row = s.taken;
    if (row >= s.rows) return nullptr;
    if (!s.worker.joinable()) {
        if (!s.Inflate(row)) return nullptr;
        ++s.taken;
        return s.Slot(row);
    }
    std::unique_lock l(s.lock);
    // The row before last may be overwritten now.
    if (row >= 2) s.released = row - 1;
    s.wake.notify_all();
    s.wake.wait(l, [&] { return s.filled > row || s.ended; });
    if (s.filled <= row) return nullptr;
    ++s.taken;
    return s.Slot(row);
}

// Call this after the last row is taken. Earlier, without a worker, it would swallow a byte of the
// next row; with one it could wait forever, since a full ring is released only by Next.
bool RowInflater::ExtraData() {
    State& s = *state_;
    if (!s.worker.joinable()) {
        std::uint8_t byte;
        return s.inflater.Read(&byte, 1) == 1;
    }
    std::unique_lock l(s.lock);
    s.wake.wait(l, [&] { return s.ended; });
    return s.extra;
}

}  // namespace rastrel
