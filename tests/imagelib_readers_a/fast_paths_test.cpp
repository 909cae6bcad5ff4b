// The readers' fast paths against the plain ways of doing the same work.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "core/bitmap.h"
#include "readers/color_manager.h"
#include "readers/readers.h"
#include "readers/tiff_codecs.h"

namespace rastrel {
namespace {

// String-building LZW: each code's string walked back through the table.
std::size_t PlainLzw(const std::vector<unsigned>& codes, std::span<std::uint8_t> out) {
    // An entry is the string of its prefix code plus one suffix byte. first keeps the string's
    // opening byte so it need not be walked for, and length tells how large a buffer the walk
    // needs.
    std::vector<unsigned> prefix(4096);
    std::vector<std::uint8_t> suffix(4096), first(4096);
    std::vector<std::size_t> length(4096, 1);
    for (unsigned c = 0; c < 256; ++c) suffix[c] = first[c] = static_cast<std::uint8_t>(c);
    // 256 clears the table and 257 ends the data, so new strings start at 258.
    unsigned next = 258;
    // -1 means no code has been read since the last clear; such a code adds no entry.
    int previous = -1;
    std::size_t o = 0;
    for (const unsigned code : codes) {
        if (o >= out.size()) break;
        if (code == 256) {
            next = 258;
            previous = -1;
            continue;
        }
        if (code == 257) break;
        // After a clear only a literal is valid. Later a code may equal next, the entry about to
        // be made, but may not lie beyond it, and not even equal it once the table is full.
        if (previous < 0 ? code > 255 : (code > next || (code == next && next >= 4096))) break;
        // The entry is added before the output so that a code equal to next can be looked up at
        // once. At 4096 entries the table stops growing.
        if (previous >= 0 && next < 4096) {
            const auto p = static_cast<unsigned>(previous);
            prefix[next] = p;
            first[next] = first[p];
            // When the code is the entry being made, its last byte is the first byte of the
            // previous string. After literal 65, code 258 therefore means 65, 65.
            suffix[next] = code == next ? first[p] : first[code];
            length[next] = length[p] + 1;
            ++next;
        }
        std::vector<std::uint8_t> s(length[code]);
        // The chain runs from the last byte to the first, so the buffer is filled from its end.
        for (unsigned c = code, k = static_cast<unsigned>(s.size()); k-- > 0; c = prefix[c]) {
            s[k] = suffix[c];
        }
        // A string that does not fit is cut at the end of the output, and the count returned is
        // then the full size.
        for (std::size_t k = 0; k < s.size() && o < out.size(); ++k) out[o++] = s[k];
        previous = static_cast<int>(code);
    }
    return o;
}

// Packs codes most significant bit first with the early width change, as the
// decoder reads them (the width follows the table the decoder builds).
std::vector<std::uint8_t> PackCodes(const std::vector<unsigned>& codes) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t buffer = 0;
    unsigned bits = 0, width = 9, next = 258;
    bool havePrevious = false;
    for (const unsigned code : codes) {
        buffer = (buffer << width) | code;
        bits += width;
        // At most 7 bits stay behind between codes. Bits already written remain higher up in the
        // buffer, and the cast to a byte drops them.
        while (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
        // The clear code itself goes out at the old width; the reset to 9 bits applies from the
        // next code on.
        if (code == 256) {
            width = 9;
            next = 258;
            havePrevious = false;
            continue;
        }
        // The first code after a clear has nothing to join with, so next stays put for it.
        if (havePrevious && next < 4096) ++next;
        havePrevious = true;
        // The width grows one code early: with next at 511 the following code takes 10 bits
        // although 511 would still fit in 9. It stays at 12 from then on.
        if (next + 1 >= (1u << width) && width < 12) ++width;
    }
    // The leftover bits move to the top of a last byte and zeros fill the rest.
    if (bits > 0) bytes.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));
    return bytes;
}

TEST(FastPaths, LzwMatchesStringBuilding) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 120; ++round) {
        // Mostly valid streams: literals, recent and just-made codes, clears
        // and now and then a code the table does not hold yet.
        std::vector<unsigned> codes{256};
        // Follows the table size in step with PackCodes and the decoders; the choices below are
        // valid or invalid relative to it.
        unsigned next = 258;
        bool havePrevious = false;
        const int count = 1 + static_cast<int>(rng() % 6000);
        for (int i = 0; i < count; ++i) {
            const unsigned pick = rng() % 100;
            unsigned code;
            if (!havePrevious || pick < 30) {
                code = rng() % 256;
            } else if (pick < 45) {
                // With a full table no string is being made, and the newest entry is used instead.
                code = next < 4096 ? next : next - 1;  // the string being made
            } else if (pick < 47) {
                code = 256;
            } else if (pick < 48 && round % 3 == 0) {
                code = next + 1 + rng() % 8;  // beyond the table: the strip ends
            } else {
                // Just after a clear and one literal the table has no strings, and next - 258
                // would be a division by zero; a literal is taken instead.
                code = next > 258 ? 258 + rng() % (next - 258) : rng() % 256;
            }
            codes.push_back(code);
            if (code == 256) {
                next = 258;
                havePrevious = false;
            } else {
                if (havePrevious && next < 4096) ++next;
                havePrevious = true;
            }
        }
        // Odd rounds finish with the end code, even ones by running out of input, so both endings
        // are covered.
        if (round % 2) codes.push_back(257);
        const std::vector<std::uint8_t> packed = PackCodes(codes);
        // The second size, 0 to 4999, can stop the output in the middle of a string or leave no
        // room at all.
        for (const std::size_t size : {std::size_t{1} << 20, std::size_t{rng() % 5000}}) {
            std::vector<std::uint8_t> want(size, 0xA5), have(size, 0xA5);
            const std::size_t wantN = PlainLzw(codes, want);
            // Reads the packed bytes while the reference gets the codes directly, so a slip in the
            // width changes shows up as well as one in the table.
            const std::size_t haveN = tiff::DecodeLzw(packed, have);
            ASSERT_EQ(haveN, wantN) << "round " << round << " size " << size;
            ASSERT_TRUE(
                std::equal(want.begin(), want.begin() + static_cast<long>(wantN), have.begin()))
                << "round " << round << " size " << size;
        }
    }
}

// 8-bit rows through the direct paths give what the same values as 16-bit
// samples give through the general one (v * 257 reduces back to v).
TEST(FastPaths, EightBitRowsMatchGeneralConversion) {
    struct Case {
        ColorScheme scheme;
        int samples;
        ColorScheme target;
    };
    // The rows with one sample more than the scheme needs check that the surplus is skipped on
    // both paths.
    const Case cases[] = {
        {ColorScheme::RGB, 3, ColorScheme::BGR},   {ColorScheme::RGB, 4, ColorScheme::BGR},
        {ColorScheme::RGBA, 4, ColorScheme::BGRA}, {ColorScheme::RGBA, 5, ColorScheme::BGRA},
        {ColorScheme::Grey, 1, ColorScheme::Grey},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        for (const double gamma : {0.0, 1.0, 0.7}) {
            // Widths below, at and just above 4, plus longer rows with and without a remainder,
            // exercise both whole groups of pixels and leftovers.
            for (const std::uint32_t width : {1u, 3u, 4u, 5u, 17u, 64u}) {
                const std::size_t n = std::size_t{width} * static_cast<std::size_t>(c.samples);
                std::vector<std::uint8_t> eight(n), sixteen(2 * n);
                for (std::size_t i = 0; i < n; ++i) {
                    eight[i] = static_cast<std::uint8_t>(rng());
                    // Both bytes are the same, so the 16-bit value is v * 257 in either byte
                    // order: 0x7F becomes 0x7F7F = 127 * 257.
                    sixteen[2 * i] = sixteen[2 * i + 1] = eight[i];
                }
                TColorManager fast, general;
                // 0.0 stands for leaving the gamma unset, not for a gamma of zero.
                if (gamma > 0) {
                    fast.SetGamma(gamma);
                    general.SetGamma(gamma);
                }
                fast.SetSource(c.scheme, 8, c.samples);
                general.SetSource(c.scheme, 16, c.samples);
                fast.SetTarget(c.target);
                general.SetTarget(c.target);
                const std::size_t outBytes = Bitmap::RowBytes(width, fast.TargetPixelFormat());
                // Both buffers start as zeros, so row bytes beyond the last pixel match unless one
                // path writes there.
                std::vector<std::uint8_t> want(outBytes), have(outBytes);
                general.ConvertRow(sixteen.data(), want.data(), width);
                fast.ConvertRow(eight.data(), have.data(), width);
                EXPECT_EQ(have, want)
                    << int(c.scheme) << " " << c.samples << " " << gamma << " " << width;
            }
        }
    }
}

TEST(FastPaths, BgraCopyMatchesPixelLookup) {
    std::mt19937 rng(5);
    for (const PixelFormat f :
         {PixelFormat::Indexed1, PixelFormat::Indexed4, PixelFormat::Indexed8, PixelFormat::Rgb555,
          PixelFormat::Rgb565, PixelFormat::Bgr24, PixelFormat::Bgra32}) {
        for (const std::uint32_t width : {1u, 7u, 9u, 33u}) {
            Bitmap bmp(width, 3, f);
            for (std::size_t i = 0; i < bmp.byteSize(); ++i) {
                bmp.data()[i] = static_cast<std::uint8_t>(rng());
            }
            // A short palette: some indexes fall outside it.
            if (HasPalette(f)) bmp.palette().resize(bmp.palette().size() * 2 / 3 + 1);
            // Eight spare bytes follow each row. They keep the 0x5A fill in the expected buffer,
            // so comparing whole buffers also catches a write past the end of a row.
            const std::size_t stride = std::size_t{width} * 4 + 8;
            std::vector<std::uint8_t> have(stride * 3, 0x5A), want(stride * 3, 0x5A);
            CopyToBgra32(bmp, have.data(), stride);
            for (std::uint32_t y = 0; y < 3; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    // The reference goes pixel by pixel, including indexes beyond the shortened
                    // palette, so both routes must agree on the colour of those too.
                    const PaletteEntry p = PixelAt(bmp, x, y);
                    std::uint8_t* px = want.data() + y * stride + std::size_t{x} * 4;
                    px[0] = p.blue;
                    px[1] = p.green;
                    px[2] = p.red;
                    px[3] = p.alpha;
                }
            }
            EXPECT_EQ(have, want) << BitsPerPixel(f) << " " << width;
        }
    }
}

// A little-endian RGB TIFF of `rps`-row strips, stored (1) or deflated (8),
// with or without horizontal differencing.
std::vector<std::uint8_t> RgbTiff(const std::vector<std::uint8_t>& pixels, std::uint32_t w,
                                  std::uint32_t h, std::uint32_t rps, unsigned compression,
                                  bool predictor) {
    // The header is the little-endian mark, 42 and a four-byte directory offset. The offset is
    // left at zero until the directory's place is known.
    std::vector<std::uint8_t> out{'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put16 = [&](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::size_t rowBytes = std::size_t{w} * 3;
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t y0 = 0; y0 < h; y0 += rps) {
        // The last strip may be shorter: 1000 rows in strips of 16 make 62 full strips and one of
        // 8 rows.
        const std::uint32_t rows = std::min(rps, h - y0);
        std::vector<std::uint8_t> strip(pixels.begin() + static_cast<long>(y0 * rowBytes),
                                        pixels.begin() + static_cast<long>((y0 + rows) * rowBytes));
        if (predictor) {
            for (std::uint32_t y = 0; y < rows; ++y) {
                // Goes from right to left so that the byte three places back is still the
                // original. Reds of 10, 12, 15 become 10, 2, 3; from the left, the last would be
                // taken against the 2 already stored. The first pixel of a row is kept, and
                // differences wrap modulo 256.
                for (std::size_t i = rowBytes; i-- > 3;) {
                    strip[y * rowBytes + i] = static_cast<std::uint8_t>(
                        strip[y * rowBytes + i] - strip[y * rowBytes + i - 3]);
                }
            }
        }
        if (compression == 8) {
            // compress2 takes the buffer's capacity in size and returns the packed length there,
            // so the vector starts at the worst case and is trimmed afterwards.
            uLongf size = compressBound(strip.size());
            std::vector<std::uint8_t> packed(size);
            compress2(packed.data(), &size, strip.data(), strip.size(), Z_BEST_SPEED);
            packed.resize(size);
            strip = packed;
        }
        // Taken before the strip is appended, so it is the strip's distance from the start of the
        // file.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
        out.insert(out.end(), strip.begin(), strip.end());
    }
    // Three 16-bit values need six bytes, more than the four in a directory entry, so they are
    // stored here and the entry holds their offset.
    const auto bpsAt = static_cast<std::uint32_t>(out.size());
    put16(8), put16(8), put16(8);
    const auto offsetsAt = static_cast<std::uint32_t>(out.size());
    for (const std::uint32_t v : offsets) put32(v);
    const auto countsAt = static_cast<std::uint32_t>(out.size());
    for (const std::uint32_t v : counts) put32(v);
    const auto ifd = static_cast<std::uint32_t>(out.size());
    // Fills in bytes 4 to 7 of the header, low byte first, now that the directory starts at this
    // point.
    for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<std::uint8_t>(ifd >> (8 * k));
    const auto n = static_cast<std::uint32_t>(offsets.size());
    // Each row is tag, type, count and value or offset. TIFF wants the tags in ascending order, so
    // a new one must go in its place.
    const std::uint32_t entries[][4] = {
        {256, 4, 1, w},
        {257, 4, 1, h},
        {258, 3, 3, bpsAt},
        {259, 3, 1, compression},
        {262, 3, 1, 2},
        {273, 4, n, offsetsAt},
        {277, 3, 1, 3},
        {278, 4, 1, rps},
        {279, 4, n, countsAt},
        {284, 3, 1, 1},
        {317, 3, 1, predictor ? 2u : 1u},
    };
    put16(std::size(entries));
    for (const auto& e : entries) {
        put16(e[0]), put16(e[1]), put32(e[2]);
        // A single 16-bit value sits in the first half of the four-byte field, with zeros after
        // it. The rest are written as 32 bits, including the offset of the three sample depths.
        if (e[1] == 3 && e[2] == 1) {
            put16(e[3]), put16(0);
        } else {
            put32(e[3]);
        }
    }
    // A zero offset to the next directory marks this as the last one.
    put32(0);
    return out;
}

// Pictures large enough to be decoded by several threads give what the same
// pixels stored without compression give.
TEST(FastPaths, SharedStripDecodingMatchesStoredStrips) {
    constexpr std::uint32_t w = 1500, h = 1000;
    std::mt19937 rng(11);
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Column plus twice the row plus a little noise, modulo 256: neighbours are close in
        // value, yet rows and strips differ, so a strip put in the wrong place would show.
        pixels[i] = static_cast<std::uint8_t>((i / 3 % w) + (i / 3 / w) * 2 + (rng() % 4));
    }
    // The reference has neither compression nor differencing but the same 16-row strips, so a
    // mismatch points to the unpacking.
    const auto storedFile = RgbTiff(pixels, w, h, 16, 1, false);
    const Bitmap stored = ReadTiff({storedFile, "stored.tif"});
    ASSERT_EQ(stored.width(), w);
    for (const bool predictor : {false, true}) {
        const auto file = RgbTiff(pixels, w, h, 16, 8, predictor);
        const Bitmap deflated = ReadTiff({file, "deflated.tif"});
        // Must hold before the comparison below, which reads as many bytes from the second bitmap
        // as the first one has.
        ASSERT_EQ(deflated.byteSize(), stored.byteSize());
        EXPECT_TRUE(std::equal(stored.data(), stored.data() + stored.byteSize(), deflated.data()))
            << predictor;
    }
}

}  // namespace
}  // namespace rastrel
