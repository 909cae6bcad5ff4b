// TIFF strip codecs after TIFF Revision 6.0 (Adobe, 1992): PackBits (section
// 9), LZW (section 13), horizontal differencing (section 14), deflate (TIFF
// Technical Note 2 / Adobe PageMaker 6.0 notes) and ThunderScan 4-bit (TIFF
// technical notes). Tolerated on purpose: LZW data without an end code or with
// codes beyond the table (the strip ends there), LZW in the pre-6.0
// least-significant-bit-first order, deflate data that end early.
#include "readers/tiff_codecs.h"

#include <algorithm>
#include <array>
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

    std::vector<std::uint16_t> prefix(kMax);
    std::vector<std::uint8_t> suffix(kMax), first(kMax);
    std::vector<std::uint16_t> length(kMax);
    for (unsigned c = 0; c < 256; ++c) {
        suffix[c] = first[c] = static_cast<std::uint8_t>(c);
        length[c] = 1;
    }
    unsigned codeSize = 9, next = 258;
    int previous = -1;
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    std::size_t pos = 0, o = 0;

    while (o < out.size()) {
        while (bits < codeSize) {
            if (pos >= in.size()) return o;
            if (lsbFirst) {
                buffer |= std::uint32_t{in[pos++]} << bits;
            } else {
                buffer = (buffer << 8) | in[pos++];
            }
            bits += 8;
        }
        unsigned code;
        if (lsbFirst) {
            code = buffer & ((1u << codeSize) - 1);
            buffer >>= codeSize;
        } else {
            code = (buffer >> (bits - codeSize)) & ((1u << codeSize) - 1);
        }
        bits -= codeSize;
        if (!lsbFirst) buffer &= (bits ? (1u << bits) - 1 : 0u);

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
        if (previous >= 0 && next < kMax) {
            const auto p = static_cast<unsigned>(previous);
            prefix[next] = static_cast<std::uint16_t>(p);
            first[next] = first[p];
            suffix[next] = code == next ? first[p] : first[code];
            length[next] = static_cast<std::uint16_t>(length[p] + 1);
            ++next;
        }
        const std::size_t len = length[code];
        unsigned c = code;
        for (std::size_t k = len; k-- > 0;) {
            if (o + k < out.size()) out[o + k] = suffix[c];
            c = prefix[c];
        }
        o = std::min(o + len, out.size());
        previous = static_cast<int>(code);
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

void UndoHorizontalPredictor(std::uint8_t* row, std::size_t samplesPerRow, int samplesPerPixel,
                             int bitsPerSample, bool bigEndian) {
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8) {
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

}  // namespace rastrel::tiff
