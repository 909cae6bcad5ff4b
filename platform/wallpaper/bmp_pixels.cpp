#include "platform/wallpaper/bmp_pixels.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kestrine::platform {
namespace {

constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
constexpr uint64_t kMaxFileBytes = kMaxPixels * 4 + 4096;

uint32_t le32(const uint8_t* d, std::size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
           uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const uint8_t* d, std::size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}

// Where the rows of a file lie, once its header has passed every check.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerPixel = 0;
    bool topDown = false;
    std::size_t dataOffset = 0;
    std::size_t stride = 0;
};

std::optional<Layout> layoutOf(const uint8_t* d, std::size_t size, std::string& error) {
    if (size < 54 || d[0] != 'B' || d[1] != 'M') {
        error = "not a bitmap file";
        return std::nullopt;
    }
    uint32_t dataOffset = le32(d, 10);
    uint32_t headerSize = le32(d, 14);
    if (headerSize < 40 || 14 + uint64_t(headerSize) > size) {
        error = "unsupported bitmap header";
        return std::nullopt;
    }
    int32_t width = int32_t(le32(d, 18));
    int32_t rawHeight = int32_t(le32(d, 22));
    uint16_t bpp = le16(d, 28);
    uint32_t compression = le32(d, 30);
    bool topDown = rawHeight < 0;
    int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || uint32_t(width) > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPixels) {
        error = "bitmap size out of range";
        return std::nullopt;
    }
    bool bitfields = compression == 3 && bpp == 32;
    if (!((compression == 0 && (bpp == 24 || bpp == 32)) || bitfields)) {
        error = "only uncompressed 24- and 32-bit bitmaps are shown";
        return std::nullopt;
    }
    if (bitfields) {
        // The masks follow a 40-byte header, or sit inside a larger one.
        if (14 + 40 + 12 > size) {
            error = "unexpected end of file";
            return std::nullopt;
        }
        if (le32(d, 54) != 0x00FF0000 || le32(d, 58) != 0x0000FF00 || le32(d, 62) != 0x000000FF) {
            error = "unsupported colour masks";
            return std::nullopt;
        }
    }
    uint64_t stride = (uint64_t(width) * bpp / 8 + 3) & ~uint64_t(3);
    if (dataOffset > size || stride * uint64_t(height) > size - dataOffset) {
        error = "unexpected end of file";
        return std::nullopt;
    }
    return Layout{uint32_t(width), uint32_t(height), bpp, topDown, dataOffset, std::size_t(stride)};
}

}  // namespace

std::optional<BmpPixels> decodeBmp(const std::vector<uint8_t>& d, std::string& error) {
    std::optional<Layout> layout = layoutOf(d.data(), d.size(), error);
    if (!layout) return std::nullopt;
    BmpPixels out;
    out.width = layout->width;
    out.height = layout->height;
    out.rows.resize(std::size_t(out.width) * std::size_t(out.height));
    std::size_t step = layout->bitsPerPixel / 8;
    for (uint32_t y = 0; y < out.height; ++y) {
        uint32_t srcRow = layout->topDown ? y : out.height - 1 - y;
        const uint8_t* src = d.data() + layout->dataOffset + std::size_t(srcRow) * layout->stride;
        uint32_t* dst = out.rows.data() + std::size_t(y) * std::size_t(out.width);
        for (uint32_t x = 0; x < out.width; ++x, src += step) {
            dst[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
        }
    }
    return out;
}

std::optional<BmpPixels> readBmpFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size < 0 || uint64_t(size) > kMaxFileBytes) {
            std::fclose(f);
            error = "bitmap file too large";
            return std::nullopt;
        }
        std::rewind(f);
        data.resize(std::size_t(size));
        if (size > 0 && std::fread(data.data(), 1, data.size(), f) != data.size()) {
            std::fclose(f);
            error = "unexpected end of file";
            return std::nullopt;
        }
    }
    std::fclose(f);
    return decodeBmp(data, error);
}

std::optional<MappedBmp> MappedBmp::open(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        uint64_t(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        error = "not a bitmap file of a usable size";
        return std::nullopt;
    }
    MappedBmp out;
    out.mapSize_ = std::size_t(info.st_size);
    void* map = ::mmap(nullptr, out.mapSize_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        error = "cannot map " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    out.map_ = map;
    const auto* bytes = static_cast<const uint8_t*>(map);
    std::optional<Layout> layout = layoutOf(bytes, out.mapSize_, error);
    if (!layout) return std::nullopt;
    if (layout->bitsPerPixel != 32) {
        error = "not a 32-bit bitmap";
        return std::nullopt;
    }
    out.pixels_ = bytes + layout->dataOffset;
    out.stride_ = layout->stride;
    out.width_ = layout->width;
    out.height_ = layout->height;
    out.topDown_ = layout->topDown;
    return out;
}

MappedBmp::MappedBmp(MappedBmp&& other) noexcept {
    *this = std::move(other);
}

MappedBmp& MappedBmp::operator=(MappedBmp&& other) noexcept {
    std::swap(map_, other.map_);
    std::swap(mapSize_, other.mapSize_);
    pixels_ = other.pixels_;
    stride_ = other.stride_;
    width_ = other.width_;
    height_ = other.height_;
    topDown_ = other.topDown_;
    return *this;
}

MappedBmp::~MappedBmp() {
    if (map_) ::munmap(map_, mapSize_);
}

}  // namespace kestrine::platform
