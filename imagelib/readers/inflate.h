// Bounded zlib inflation: output is pulled in the amounts the caller needs, so a
// stream can never expand beyond what the picture requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rastrel {

class TInflater {
  public:
    enum class Status { Ok, StreamEnd, InputExhausted, DataError };

    // The zlib stream is the concatenation of `inputs` (PNG splits it over
    // several IDAT chunks). The spans must outlive the inflater.
    explicit TInflater(std::vector<std::span<const std::uint8_t>> inputs);
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Writes up to n bytes; returns how many were written. Fewer than n means
    // the stream stopped: see status().
    std::size_t Read(std::uint8_t* out, std::size_t n);
    Status status() const { return status_; }

  private:
    struct State;
    State* state_;
    std::vector<std::span<const std::uint8_t>> inputs_;
    std::size_t next_ = 0;
    Status status_ = Status::Ok;
};

}  // namespace rastrel
