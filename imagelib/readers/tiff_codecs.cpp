// TIFF strip codecs after TIFF Revision 6.0 (Adobe, 1992): PackBits (section
// 9), LZW (section 13), horizontal differencing (section 14), deflate (TIFF
// Technical Note 2 / Adobe PageMaker 6.0 notes) and ThunderScan 4-bit (TIFF
// technical notes). Tolerated on purpose: LZW data without an end code or with
// codes beyond the table (the strip ends there), LZW in the pre-6.0
// least-significant-bit-first order, deflate data that end early.
#include "readers/tiff_codecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "readers/inflate.h"

namespace rastrel::tiff {

std::size_t UnpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::size_t i = 0, o = 0;
    while (i < in.size() && o < out.size()) {
        const auto n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            const std::size_t count = std::min({std::size_t(n) + 1, in.size() - i, out.size() - o});
            std::copy_n(in.begin() + static_cast<long>(i), count,
                        out.begin() + static_cast<long>(o));
            i += std::size_t(n) + 1;
            o += count;
        } else if (n != -128) {
            if (i >= in.size()) break;
            const std::size_t count = std::min(std::size_t(1 - n), out.size() - o);
            std::fill_n(out.begin() + static_cast<long>(o), count, in[i++]);
            o += count;
        }
    }
    return o;
}

std::size_t DecodeLzw(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    constexpr unsigned kClear = 256, kEnd = 257, kMax = 4096;
    // Old-style data start with a clear code written least significant bit first.
    const bool lsbFirst = in.size() >= 2 && in[0] == 0 && (in[1] & 1);
    const unsigned earlyChange = lsbFirst ? 0 : 1;

    // A table entry is the previous string plus one byte, and that string sits
    // in the output just before the current one: so each entry is a run of
    // bytes already written, copied back from where it first appeared.
    std::array<std::size_t, kMax> start{};
    std::array<std::uint16_t, kMax> length{};
    for (unsigned c = 0; c < 256; ++c) length[c] = 1;
    unsigned codeSize = 9, next = 258;
    int previous = -1;
    std::size_t previousStart = 0;
    std::uint64_t buffer = 0;
    unsigned bits = 0;
    std::size_t pos = 0, o = 0;
    std::uint8_t* const dst = out.data();
    const std::size_t size = out.size();

    while (o < size) {
        if (bits < codeSize && pos + 8 <= in.size()) {
            // Whole bytes up to 63 bits in one load.
            const unsigned take = (63 - bits) >> 3;
            std::uint64_t word = 0;
            for (unsigned k = 0; k < 8; ++k) word |= std::uint64_t{in[pos + k]} << (8 * k);
            if (lsbFirst) {
                buffer |= (word & ((std::uint64_t{1} << (8 * take)) - 1)) << bits;
            } else {
                word = __builtin_bswap64(word);
                buffer = (buffer << (8 * take)) | (word >> (64 - 8 * take));
            }
            pos += take;
            bits += 8 * take;
        }
        if (bits < codeSize) {
            while (bits <= 56 && pos < in.size()) {
                if (lsbFirst) {
                    buffer |= std::uint64_t{in[pos++]} << bits;
                } else {
                    buffer = (buffer << 8) | in[pos++];
                }
                bits += 8;
            }
            if (bits < codeSize) return o;
        }
        const unsigned mask = (1u << codeSize) - 1;
        unsigned code;
        if (lsbFirst) {
            code = static_cast<unsigned>(buffer) & mask;
            buffer >>= codeSize;
        } else {
            code = static_cast<unsigned>(buffer >> (bits - codeSize)) & mask;
        }
        bits -= codeSize;

        if (code == kClear) {
            codeSize = 9;
            next = 258;
            previous = -1;
            continue;
        }
        if (code == kEnd) return o;
        if (previous < 0) {
            if (code > 255) return o;
        } else if (code > next || (code == next && next >= kMax)) {
            return o;
        }
        const std::size_t here = o;
        if (previous >= 0 && next < kMax) {
            start[next] = previousStart;
            length[next] = static_cast<std::uint16_t>(length[static_cast<unsigned>(previous)] + 1);
            ++next;
        }
        if (code < 256) {
            dst[o++] = static_cast<std::uint8_t>(code);
        } else {
            const std::size_t n = length[code];
            const std::uint8_t* src = dst + start[code];
            // Only the entry just made overlaps its own copy: its last byte is
            // the first one written here.
            const bool overlaps = start[code] + n > o;
            const std::size_t room = size - o;
            if (n <= 16 && room >= 16) {
                // One 16-byte move, loaded whole before it is stored; the bytes
                // past the string are written again by the codes that follow.
                std::uint8_t chunk[16];
                std::memcpy(chunk, src, 16);
                std::memcpy(dst + o, chunk, 16);
                if (overlaps) dst[o + n - 1] = src[0];
            } else {
                const std::size_t m = std::min(n, room);
                if (overlaps) {
                    for (std::size_t k = 0; k < m; ++k) dst[o + k] = src[k];
                } else {
                    std::memcpy(dst + o, src, m);
                }
            }
            o += std::min(n, room);
        }
        previous = static_cast<int>(code);
        previousStart = here;
        if (next + earlyChange >= (1u << codeSize) && codeSize < 12) ++codeSize;
    }
    return o;
}

std::size_t Inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    TInflater inflater({in});
    return inflater.Read(out.data(), out.size());
}

std::size_t DecodeThunderScan(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                              std::uint32_t width) {
    // Delta tables of the 2-bit and 3-bit codes; the marked entries mean "no pixel".
    constexpr int kTwoBit[4] = {0, 1, 0, -1};
    constexpr unsigned kTwoBitSkip = 2;
    constexpr int kThreeBit[8] = {0, 1, 2, 3, 0, -3, -2, -1};
    constexpr unsigned kThreeBitSkip = 4;
    const std::size_t rowBytes = (std::size_t{width} + 1) / 2;
    if (width == 0) return 0;
    std::size_t i = 0, rowStart = 0;
    while (rowStart + rowBytes <= out.size() && i < in.size()) {
        std::uint8_t* row = out.data() + rowStart;
        std::uint32_t x = 0;
        int last = 0;
        auto put = [&](int v) {
            if (x >= width) return;
            const auto nibble = static_cast<std::uint8_t>(v & 0x0F);
            if (x & 1) {
                row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | nibble);
            } else {
                row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (nibble << 4));
            }
            ++x;
            last = v & 0x0F;
        };
        while (x < width && i < in.size()) {
            const std::uint8_t b = in[i++];
            switch (b >> 6) {
                case 0: {  // run of the last pixel
                    const int v = last;
                    for (unsigned n = b & 0x3F; n > 0 && x < width; --n) put(v);
                    break;
                }
                case 1:  // three 2-bit deltas
                    for (int s = 4; s >= 0; s -= 2) {
                        const unsigned d = (b >> s) & 3;
                        if (d != kTwoBitSkip) put(last + kTwoBit[d]);
                    }
                    break;
                case 2:  // two 3-bit deltas
                    for (int s = 3; s >= 0; s -= 3) {
                        const unsigned d = (b >> s) & 7;
                        if (d != kThreeBitSkip) put(last + kThreeBit[d]);
                    }
                    break;
                default:  // a raw 4-bit value
                    put(b & 0x0F);
            }
        }
        if (x < width) return rowStart + (x + 1) / 2;
        rowStart += rowBytes;
    }
    return rowStart;
}

namespace {

// Byte differences of Spp samples a pixel, the running sums kept in registers.
template <std::size_t Spp>
void UndoByteDifferences(std::uint8_t* row, std::size_t samplesPerRow) {
    if (samplesPerRow < Spp) return;
    std::uint8_t sum[Spp];
    for (std::size_t k = 0; k < Spp; ++k) sum[k] = row[k];
    std::size_t i = Spp;
    for (; i + Spp <= samplesPerRow; i += Spp) {
        for (std::size_t k = 0; k < Spp; ++k) {
            sum[k] = static_cast<std::uint8_t>(sum[k] + row[i + k]);
            row[i + k] = sum[k];
        }
    }
    for (; i < samplesPerRow; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Spp]);
}

}  // namespace

void UndoHorizontalPredictor(std::uint8_t* row, std::size_t samplesPerRow, int samplesPerPixel,
                             int bitsPerSample, bool bigEndian) {
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8 && spp == 3) {
        UndoByteDifferences<3>(row, samplesPerRow);
    } else if (bitsPerSample == 8 && spp == 4) {
        UndoByteDifferences<4>(row, samplesPerRow);
    } else if (bitsPerSample == 8) {
        for (std::size_t i = spp; i < samplesPerRow; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - spp]);
        }
    } else if (bitsPerSample == 16) {
        auto get = [&](std::size_t i) -> unsigned {
            return bigEndian ? (row[2 * i] << 8) | row[2 * i + 1]
                             : (row[2 * i + 1] << 8) | row[2 * i];
        };
        for (std::size_t i = spp; i < samplesPerRow; ++i) {
            const unsigned v = (get(i) + get(i - spp)) & 0xFFFF;
            if (bigEndian) {
                row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<std::uint8_t>(v);
            } else {
                row[2 * i] = static_cast<std::uint8_t>(v);
                row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
}

void ReverseBits(std::span<const std::uint8_t> in, std::uint8_t* out) {
    static const auto kTable = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v) {
            unsigned r = 0;
            for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
            t[v] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = kTable[in[i]];
}

}  // namespace rastrel::tiff
