// Files built byte by byte from the public format descriptions, for the variants
// no tool on this machine writes (Photo CD, Paint Shop Pro, Dr. Halo, Autodesk
// Animator, Wavefront RLA, indexed Photoshop, 16-bit Targa).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrine_test {

struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& u8(unsigned x) {
        v.push_back(static_cast<std::uint8_t>(x));
        return *this;
    }
    Bytes& le16(unsigned x) { return u8(x & 0xFF).u8(x >> 8 & 0xFF); }
    Bytes& be16(unsigned x) { return u8(x >> 8 & 0xFF).u8(x & 0xFF); }
    Bytes& le32(std::uint32_t x) { return le16(x & 0xFFFF).le16(x >> 16); }
    Bytes& be32(std::uint32_t x) { return be16(x >> 16).be16(x & 0xFFFF); }
    Bytes& text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<std::uint8_t>& b) {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
    std::size_t size() const { return v.size(); }
};

// A small RGB picture: pixel (x, y) of a w x h pattern with a flat run at its start.
struct Rgb {
    std::uint8_t r, g, b;
};
Rgb PatternPixel(unsigned x, unsigned y);

// Dr. Halo: a w x h picture of indexes (x * 7 + y * 40) % 256 with a run at the
// start of each row; and its .pal with `entries` colours (index i: r = i, g = 255 - i,
// b = i * 3) in 512-byte blocks.
std::vector<std::uint8_t> HaloCut(unsigned w, unsigned h);
std::uint8_t HaloIndex(unsigned x, unsigned y);
std::vector<std::uint8_t> HaloPal(unsigned entries);

// Autodesk Animator picture of PatternIndex pixels with a 6-bit palette.
std::vector<std::uint8_t> AutodeskCel(unsigned w, unsigned h);

// Photo CD image pack with the given luma and chroma planes at the Base resolution.
std::vector<std::uint8_t> PhotoCd(unsigned rotation, const std::vector<std::uint8_t>& luma,
                                  const std::vector<std::uint8_t>& c1,
                                  const std::vector<std::uint8_t>& c2, bool overview = false);

// Wavefront RLA of PatternPixel with optional matte (alpha = x * 40) and 16-bit channels
// (sample v becomes v * 257, or 65280 for 255); `space` is the colour space text.
std::vector<std::uint8_t> Rla(unsigned w, unsigned h, bool matte, bool wide, bool bottomUp,
                              const std::string& space = "rgb");

// Paint Shop Pro file (major version 5, or 3 for the older block headers) with one
// layer of PatternPixel; depth 24 or 8 (index (x + y) % 4 into a four-colour palette);
// compression 0 none, 1 RLE, 2 LZ77. Channel rows are w bytes, or padded to 4
// bytes; each channel's stored uncompressed length is its size plus `extraLength`.
std::vector<std::uint8_t> Psp(unsigned w, unsigned h, unsigned depth, unsigned compression,
                              bool transparency, unsigned major = 5, bool padded = false,
                              int extraLength = 0);
extern const Rgb kPspPalette[4];

// Photoshop indexed picture: index (x + 2 * y) % 3 into red, green, blue.
std::vector<std::uint8_t> PsdIndexed(unsigned w, unsigned h);

}  // namespace kestrine_test
