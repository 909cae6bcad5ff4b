#include "platform/wallpaper/bmp_pixels.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrine::platform {
namespace {

constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
constexpr long kMaxFileBytes = long(kMaxPixels * 4 + 4096);

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
           uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, std::size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}

}  // namespace

std::optional<BmpPixels> decodeBmp(const std::vector<uint8_t>& d, std::string& error) {
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        error = "not a bitmap file";
        return std::nullopt;
    }
    uint32_t dataOffset = le32(d, 10);
    uint32_t headerSize = le32(d, 14);
    if (headerSize < 40 || 14 + uint64_t(headerSize) > d.size()) {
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
        if (14 + 40 + 12 > d.size()) {
            error = "unexpected end of file";
            return std::nullopt;
        }
        if (le32(d, 54) != 0x00FF0000 || le32(d, 58) != 0x0000FF00 || le32(d, 62) != 0x000000FF) {
            error = "unsupported colour masks";
            return std::nullopt;
        }
    }
    uint64_t stride = (uint64_t(width) * bpp / 8 + 3) & ~uint64_t(3);
    if (dataOffset > d.size() || stride * uint64_t(height) > d.size() - dataOffset) {
        error = "unexpected end of file";
        return std::nullopt;
    }
    BmpPixels out;
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.rows.resize(std::size_t(width) * std::size_t(height));
    std::size_t step = bpp / 8;
    for (int64_t y = 0; y < height; ++y) {
        int64_t srcRow = topDown ? y : height - 1 - y;
        const uint8_t* src = d.data() + dataOffset + std::size_t(srcRow) * stride;
        uint32_t* dst = out.rows.data() + std::size_t(y) * std::size_t(width);
        for (int32_t x = 0; x < width; ++x, src += step)
            dst[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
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
        if (size < 0 || size > kMaxFileBytes) {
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

}  // namespace kestrine::platform
