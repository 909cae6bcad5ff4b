// Bounded reading of a file's bytes: every read is checked, and a read past the
// end raises ReadError ("unexpected end of file"), never zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pixel_memory.h"

namespace rastrel {

// The whole file in memory; FileOpenError when it cannot be opened or read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The same in memory that is not zeroed first, for a picture to be decoded:
// a large file then costs one pass over its bytes instead of two.
using FileBytes = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;
FileBytes ReadFileToDecode(const std::string& path);

// A picture file read in pieces where a reader needs them, so that a large one
// never sits whole in memory. Opening checks as ReadWholeFile does.
class PictureFile {
  public:
    explicit PictureFile(const std::string& path);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // The size when opened; the file may shrink or grow later.
    std::uint64_t size() const { return size_; }
    // Exactly dest.size() bytes from `offset`; ReadError when the file ends
    // first (it may have been cut while read), FileOpenError when reading fails.
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> dest) const;

  private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }

    // Absolute positioning; seeking beyond the end raises ReadError.
    void seek(std::size_t pos) {
        if (pos > data_.size()) throw ReadError();
        pos_ = pos;
    }
    void skip(std::size_t n) {
        if (n > remaining()) throw ReadError();
        pos_ += n;
    }

    std::uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    std::uint16_t u16le() {
        need(2);
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint16_t u16be() {
        need(2);
        const std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::uint32_t u32le() {
        need(4);
        const std::uint32_t v = std::uint32_t{data_[pos_]} | (std::uint32_t{data_[pos_ + 1]} << 8) |
                                (std::uint32_t{data_[pos_ + 2]} << 16) |
                                (std::uint32_t{data_[pos_ + 3]} << 24);
        pos_ += 4;
        return v;
    }
    std::uint32_t u32be() {
        need(4);
        const std::uint32_t v =
            (std::uint32_t{data_[pos_]} << 24) | (std::uint32_t{data_[pos_ + 1]} << 16) |
            (std::uint32_t{data_[pos_ + 2]} << 8) | std::uint32_t{data_[pos_ + 3]};
        pos_ += 4;
        return v;
    }
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
    std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }

    // The next n bytes as a view; the position moves past them.
    std::span<const std::uint8_t> bytes(std::size_t n) {
        need(n);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void read(void* dest, std::size_t n);

  private:
    void need(std::size_t n) const {
        if (n > remaining()) throw ReadError();
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace rastrel
