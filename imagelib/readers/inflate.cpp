#include "readers/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace rastrel {

struct TInflater::State {
    z_stream z{};
};

TInflater::TInflater(std::vector<std::span<const std::uint8_t>> inputs)
    : state_(new State), inputs_(std::move(inputs)) {
    if (inflateInit(&state_->z) != Z_OK) {
        delete state_;
        throw std::bad_alloc();
    }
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
            while (next_ < inputs_.size() && inputs_[next_].empty()) ++next_;
            if (next_ == inputs_.size()) {
                status_ = Status::InputExhausted;
                break;
            }
            // zlib counts in 32 bits; a larger span is fed in pieces.
            auto& in = inputs_[next_];
            const std::size_t piece =
                std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max());
            z.next_in = const_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(piece);
            in = in.subspan(piece);
        }
        const std::size_t want = std::min<std::size_t>(n - done, std::numeric_limits<uInt>::max());
        z.next_out = out + done;
        z.avail_out = static_cast<uInt>(want);
        const int rc = inflate(&z, Z_NO_FLUSH);
        done += want - z.avail_out;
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
