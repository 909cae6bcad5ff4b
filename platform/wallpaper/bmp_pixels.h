// Reads the plain uncompressed bitmap files the image library writes, to put
// them on the root window. Every read is bounded; sizes are checked before
// anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrine::platform {

struct BmpPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> rows;  // top-down, 0x00RRGGBB
};

// 24- and 32-bit uncompressed files (BI_RGB, or BI_BITFIELDS with the usual
// masks); `error` says why anything else is refused.
std::optional<BmpPixels> decodeBmp(const std::vector<uint8_t>& file, std::string& error);
std::optional<BmpPixels> readBmpFile(const std::string& path, std::string& error);

// A 32-bit file of that kind mapped read-only, so that its rows are used where
// they lie instead of being copied. Each pixel is blue, green, red and one byte
// that means nothing.
class MappedBmp {
  public:
    // Refuses what decodeBmp refuses, and 24-bit files.
    static std::optional<MappedBmp> open(const std::string& path, std::string& error);
    MappedBmp(MappedBmp&& other) noexcept;
    MappedBmp& operator=(MappedBmp&& other) noexcept;
    MappedBmp(const MappedBmp&) = delete;
    MappedBmp& operator=(const MappedBmp&) = delete;
    ~MappedBmp();

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The row `y` counted from the top.
    const uint8_t* row(uint32_t y) const {
        return pixels_ + std::ptrdiff_t(topDown_ ? y : height_ - 1 - y) * std::ptrdiff_t(stride_);
    }

  private:
    MappedBmp() = default;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    const uint8_t* pixels_ = nullptr;
    std::size_t stride_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool topDown_ = false;
};

}  // namespace kestrine::platform
