// Bounded zlib inflation: output is pulled in the amounts the caller needs, so a
// stream can never expand beyond what the picture requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rastrel {

// Compressed bytes handed to an inflater piece by piece as it needs them.
class InflateInput {
  public:
    // The next piece, valid until the next call; empty at the end. May be
    // called on an inflating thread of its own, so it must not throw.
    virtual std::span<const std::uint8_t> Next() noexcept = 0;

  protected:
    ~InflateInput() = default;
};

class TInflater {
  public:
    enum class Status { Ok, StreamEnd, InputExhausted, DataError };

    // The zlib stream is the concatenation of `inputs` (PNG splits it over
    // several IDAT chunks). The spans must outlive the inflater.
    explicit TInflater(std::vector<std::span<const std::uint8_t>> inputs);
    // The stream as `input` hands it out; it must outlive the inflater.
    explicit TInflater(InflateInput& input);
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Writes up to n bytes; returns how many were written. Fewer than n means
    // the stream stopped: see status().
    std::size_t Read(std::uint8_t* out, std::size_t n);
    Status status() const { return status_; }

    // Before the first Read: the stream's check value is left to the caller
    // (who may compute it on another thread), so StreamEnd no longer means
    // the data match it.
    void LeaveCheck();
    // After StreamEnd with the check left: the value the stream ends with.
    std::uint32_t StoredCheck() const;

  private:
    struct State;
    State* state_;
    std::vector<std::span<const std::uint8_t>> inputs_;
    std::size_t next_ = 0;
    InflateInput* input_ = nullptr;
    std::span<const std::uint8_t> piece_;
    std::uint8_t tail_[4] = {};  // the last bytes consumed, the latest last
    Status status_ = Status::Ok;
};

// Rows of fixed length taken from an inflater, inflated ahead on a thread of
// their own (when `ahead`), so that a reader's work on each row overlaps the
// inflation of the next. Without `ahead`, rows are inflated as they are asked
// for. Either way the bytes and the point where the stream fails are the same.
class RowInflater {
  public:
    RowInflater(TInflater& inflater, std::size_t rowBytes, std::uint32_t rows, bool ahead);
    // Stops the thread: safe at any point.
    ~RowInflater();
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    // The next row, or null when the stream ended before it. A row stays
    // valid until the second call after the one that returned it.
    std::uint8_t* Next();
    // After the last row: whether the stream holds data beyond it.
    bool ExtraData();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rastrel
