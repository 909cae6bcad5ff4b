#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fixture_util.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

using test::FixtureBytes;
using test::FixturePath;

Bitmap ReadTiffFile(const std::string& name) {
    const auto bytes = FixtureBytes("tiff/" + name);
    return ReadTiff({bytes, name});
}

TEST(TiffReader, FixturesMatchIndependentDecoder) {
    struct Case {
        const char* name;
        PixelFormat format;
        int tolerance = 0;
        const char* reference = nullptr;  // default: the file's own
    };
    const Case cases[] = {
        {"rgb8_strips", PixelFormat::Bgr24},
        {"rgb8_bigendian", PixelFormat::Bgr24},
        {"rgb8_packbits", PixelFormat::Bgr24},
        {"rgb8_lzw", PixelFormat::Bgr24},
        {"rgb8_lzw_predictor", PixelFormat::Bgr24},
        {"rgb8_zip", PixelFormat::Bgr24},
        {"rgb8_zip_predictor", PixelFormat::Bgr24},
        {"rgb8_jpeg_ycbcr", PixelFormat::Bgr24, 1},
        {"rgb8_jpeg_rgb", PixelFormat::Bgr24, 1},
        {"rgb8_separate", PixelFormat::Bgr24},
        {"rgb16", PixelFormat::Bgr24},
        {"rgb16_lzw_predictor_bigendian", PixelFormat::Bgr24},
        {"rgb16_zip_predictor", PixelFormat::Bgr24},
        {"rgba8", PixelFormat::Bgra32},
        {"rgba16", PixelFormat::Bgra32},
        {"greyalpha8", PixelFormat::Indexed8},
        {"grey8_lzw", PixelFormat::Indexed8},
        {"grey8_miniswhite", PixelFormat::Indexed8},
        {"grey16", PixelFormat::Indexed8},
        {"grey4", PixelFormat::Indexed4},
        {"grey2", PixelFormat::Indexed4},
        {"palette8", PixelFormat::Indexed8},
        {"palette4", PixelFormat::Indexed4},
        {"cmyk8", PixelFormat::Bgr24, 1},
        // The reference reads negative a* and b* one step too high (-89 as -88), which
        // near the sRGB black point moves red by up to ~20.
        {"lab8", PixelFormat::Bgr24, 24},
        {"two_pages", PixelFormat::Bgr24, 0, "rgb8_lzw"},
        {"bilevel_none", PixelFormat::Indexed1},
        {"bilevel_packbits", PixelFormat::Indexed1},
        {"bilevel_g3", PixelFormat::Indexed1},
        {"bilevel_g3_fill", PixelFormat::Indexed1},
        {"bilevel_g3_lsb2msb", PixelFormat::Indexed1},
        {"bilevel_g3_minisblack", PixelFormat::Indexed1},
        {"wide_g3_fill", PixelFormat::Indexed1},
        {"fax2tiff_g3", PixelFormat::Indexed1},
        // Fill order 2: every coding's strips come bit-reversed, but JPEG's.
        {"rgb8_none_lsb2msb", PixelFormat::Bgr24},
        {"rgb8_packbits_lsb2msb", PixelFormat::Bgr24},
        {"rgb8_lzw_lsb2msb", PixelFormat::Bgr24},
        {"rgb8_zip_lsb2msb", PixelFormat::Bgr24},
        {"grey8_lzw_lsb2msb", PixelFormat::Indexed8},
        {"bilevel_packbits_lsb2msb", PixelFormat::Indexed1},
        {"rgb8_jpeg_lsb2msb", PixelFormat::Bgr24, 1},
        // Video-range YCbCr (ReferenceBlackWhite); the reference truncates its
        // intermediate values, hence a few steps apart.
        {"ycbcr420_videorange", PixelFormat::Bgr24, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        ASSERT_NO_THROW(bmp = ReadTiffFile(std::string(c.name) + ".tif"));
        EXPECT_EQ(bmp.format(), c.format);
        const std::string ref = c.reference ? c.reference : c.name;
        EXPECT_EQ(test::CompareToReference(
                      bmp, test::LoadNetpbm(FixturePath("tiff/" + ref + ".pam")), c.tolerance),
                  "");
    }
}

TEST(TiffReader, TiledIsEmptyAndRefusedCodingsName) {
    EXPECT_TRUE(ReadTiffFile("tiled.tif").empty());
    for (const char* name : {"bilevel_g4.tif", "bilevel_g3_2d.tif", "rgb8_jpeg_separate.tif"}) {
        try {
            ReadTiffFile(name);
            ADD_FAILURE() << name << " decoded";
        } catch (const GraphicError& e) {
            EXPECT_EQ(e.kind(), GraphicErrorKind::UnsupportedFeature) << name;
            EXPECT_EQ(e.formatText(), "TIF/TIFF");
        }
    }
}

// ---- TIFF files built byte by byte (little-endian, one strip) ----

struct TagValue {
    std::uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED
    std::vector<std::uint32_t> values;
};

std::vector<std::uint8_t> BuildTiff(std::uint32_t w, std::uint32_t h, std::uint32_t bps,
                                    std::uint32_t spp, std::uint32_t compression,
                                    std::uint32_t photometric,
                                    const std::vector<std::uint8_t>& strip,
                                    std::map<std::uint16_t, TagValue> extra = {}) {
    std::map<std::uint16_t, TagValue> tags = {
        {256, {4, {w}}},
        {257, {4, {h}}},
        {258, {3, std::vector<std::uint32_t>(spp, bps)}},
        {259, {3, {compression}}},
        {262, {3, {photometric}}},
        {273, {4, {8}}},
        {277, {3, {spp}}},
        {278, {4, {h}}},
        {279, {4, {static_cast<std::uint32_t>(strip.size())}}},
    };
    for (auto& [tag, v] : extra) tags[tag] = v;
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    const std::size_t ifd = 8 + strip.size() + (strip.size() & 1);
    test::PutU32le(out, static_cast<std::uint32_t>(ifd));
    out.insert(out.end(), strip.begin(), strip.end());
    if (strip.size() & 1) out.push_back(0);
    std::vector<std::uint8_t> overflow;
    const std::size_t overflowAt = ifd + 2 + 12 * tags.size() + 4;
    test::PutU16le(out, static_cast<std::uint16_t>(tags.size()));
    for (const auto& [tag, v] : tags) {
        const std::size_t unit = v.type == 3 ? 2 : v.type == 7 ? 1 : v.type == 5 ? 8 : 4;
        const std::size_t count = v.type == 5 ? v.values.size() / 2 : v.values.size();
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t x : v.values) {
            if (v.type == 3) {
                test::PutU16le(bytes, static_cast<std::uint16_t>(x));
            } else if (v.type == 7) {
                bytes.push_back(static_cast<std::uint8_t>(x));
            } else {
                test::PutU32le(bytes, x);
            }
        }
        (void)unit;
        test::PutU16le(out, tag);
        test::PutU16le(out, v.type);
        test::PutU32le(out, static_cast<std::uint32_t>(count));
        if (bytes.size() <= 4) {
            bytes.resize(4, 0);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            test::PutU32le(out, static_cast<std::uint32_t>(overflowAt + overflow.size()));
            overflow.insert(overflow.end(), bytes.begin(), bytes.end());
        }
    }
    test::PutU32le(out, 0);
    out.insert(out.end(), overflow.begin(), overflow.end());
    return out;
}

// The strip of a single-strip fixture.
std::vector<std::uint8_t> StripOf(const std::vector<std::uint8_t>& tiff) {
    auto u16 = [&](std::size_t at) { return unsigned(tiff[at] | (tiff[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const std::size_t ifd = u32(4);
    std::size_t offset = 0, count = 0;
    for (unsigned i = 0; i < u16(ifd); ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const auto value = u16(e + 2) == 3 ? u16(e + 8) : u32(e + 8);
        if (u16(e) == 273) offset = value;
        if (u16(e) == 279) count = value;
        if ((u16(e) == 273 || u16(e) == 279) && u32(e + 4) != 1) ADD_FAILURE() << "not one strip";
    }
    return {tiff.begin() + static_cast<long>(offset),
            tiff.begin() + static_cast<long>(offset + count)};
}

// Turns a one-dimensional Group 3 strip with byte-aligned EOLs before each row into rows
// without EOLs, each padded to `align` bits: the layout of compressions 2 and
// 32771 (no tool here writes either).
std::vector<std::uint8_t> Group3ToAlignedRows(const std::vector<std::uint8_t>& g3, unsigned align) {
    std::vector<int> bits;
    for (std::uint8_t b : g3) {
        for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
    }
    std::vector<std::vector<int>> rows;
    std::vector<int> row;
    int zeros = 0;
    for (int b : bits) {
        row.push_back(b);
        if (b == 0) {
            ++zeros;
            continue;
        }
        if (zeros >= 11) {  // an EOL ends here: drop it and the fill before it
            row.resize(row.size() - static_cast<std::size_t>(zeros) - 1);
            rows.push_back(row);
            row.clear();
        }
        zeros = 0;
    }
    rows.push_back(row);  // the last row has no EOL after it
    std::vector<int> outBits;
    for (auto& r : rows) {
        // Fill zeros before an EOL may also belong to the row's last code; a
        // run code never ends in more than 7 zeros, so keeping trailing zeros
        // up to the alignment is harmless.
        if (r.empty()) continue;
        outBits.insert(outBits.end(), r.begin(), r.end());
        while (outBits.size() % align) outBits.push_back(0);
    }
    std::vector<std::uint8_t> out(outBits.size() / 8, 0);
    for (std::size_t i = 0; i < outBits.size(); ++i) {
        if (outBits[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
    }
    return out;
}

TEST(TiffReader, ModifiedHuffmanAndWordAlignedRows) {
    for (const char* name : {"bilevel_g3_fill", "wide_g3_fill"}) {
        const auto g3 = FixtureBytes(std::string("tiff/") + name + ".tif");
        const Bitmap expected = ReadTiff({g3, "g3.tif"});
        const auto ref = test::LoadNetpbm(FixturePath(std::string("tiff/") + name + ".pam"));
        for (const auto& [compression, align] : {std::pair{2u, 8u}, std::pair{32771u, 16u}}) {
            SCOPED_TRACE(std::string(name) + " compression " + std::to_string(compression));
            const auto strip = Group3ToAlignedRows(StripOf(g3), align);
            const auto file =
                BuildTiff(expected.width(), expected.height(), 1, 1, compression, 0, strip);
            const Bitmap b = ReadTiff({file, "x.tif"});
            EXPECT_EQ(test::CompareToReference(b, ref), "");
        }
    }
}

TEST(TiffReader, ThunderScanRows) {
    // Two rows of 7 pixels, each row coded on its own, starting from 0:
    // raw 5; 2-bit deltas +1, skip, -1 (6, 5); 3-bit deltas +3, -2 (8, 6); run of 2 (6, 6)
    // raw 15; run 6 -> 15 x 7; then row 2 at its own start.
    const std::vector<std::uint8_t> strip = {
        0xC5, 0x40 | (1 << 4) | (2 << 2) | 3, 0x80 | (3 << 3) | 6, 0x02, 0xCF, 0x06,
    };
    const auto file = BuildTiff(7, 2, 4, 1, 32809, 1, strip);
    const Bitmap b = ReadTiff({file, "ts.tif"});
    ASSERT_EQ(b.format(), PixelFormat::Indexed4);
    const int row0[] = {5, 6, 5, 8, 6, 6, 6};
    for (std::uint32_t x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(b, x, 0).red, row0[x] * 17) << x;
    for (std::uint32_t x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(b, x, 1).red, 255) << x;
}

TEST(TiffReader, SubsampledYCbCr) {
    // 4 x 2 pixels in two 2 x 2 blocks: Y00 Y01 Y10 Y11 Cb Cr.
    const std::vector<std::uint8_t> strip = {10, 20, 30, 40, 128, 128, 76, 76, 76, 76, 85, 255};
    const auto file = BuildTiff(4, 2, 8, 3, 1, 6, strip, {{530, {3, {2, 2}}}});
    const Bitmap b = ReadTiff({file, "ycc.tif"});
    ASSERT_EQ(b.format(), PixelFormat::Bgr24);
    EXPECT_EQ(PixelAt(b, 0, 0), (PaletteEntry{10, 10, 10, 255}));
    EXPECT_EQ(PixelAt(b, 1, 0), (PaletteEntry{20, 20, 20, 255}));
    EXPECT_EQ(PixelAt(b, 0, 1), (PaletteEntry{30, 30, 30, 255}));
    EXPECT_EQ(PixelAt(b, 1, 1), (PaletteEntry{40, 40, 40, 255}));
    const PaletteEntry red = PixelAt(b, 3, 1);
    EXPECT_GE(red.red, 250);
    EXPECT_LE(red.green, 3);
    EXPECT_LE(red.blue, 3);
}

// LZW in the bit order of TIFF files written before 6.0: codes packed least
// significant bit first and the code width growing one code later. No tool
// here writes it, so a plain encoder of that description makes the strip.
std::vector<std::uint8_t> OldStyleLzw(const std::vector<std::uint8_t>& data) {
    std::map<std::string, unsigned> table;
    for (unsigned i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
    unsigned next = 258, width = 9;
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    auto emit = [&](unsigned code) {
        buffer |= code << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    };
    emit(256);
    std::string w;
    for (std::uint8_t c : data) {
        std::string wc = w;
        wc.push_back(static_cast<char>(c));
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        emit(table[w]);
        table[wc] = next++;
        if (next == (1u << width) + 1 && width < 12) ++width;  // one code later than 6.0
        w = std::string(1, static_cast<char>(c));
    }
    if (!w.empty()) emit(table[w]);
    emit(257);
    if (bits) out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

TEST(TiffReader, OldStyleLzw) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 40 * 30 * 3; ++i) {
        pixels.push_back(static_cast<std::uint8_t>((i * 7) % 13 + (i / 90) * 3));
    }
    const auto file = BuildTiff(40, 30, 8, 3, 5, 2, OldStyleLzw(pixels));
    const Bitmap b = ReadTiff({file, "old.tif"});
    for (std::uint32_t y = 0; y < 30; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            const std::uint8_t* p = pixels.data() + (y * 40 + x) * 3;
            ASSERT_EQ(PixelAt(b, x, y), (PaletteEntry{p[2], p[1], p[0], 255})) << x << "," << y;
        }
    }
}

// A JPEG strip that carries its own tables, with no JPEGTables field: a whole
// JPEG file from the JPEG reader's fixtures as the only strip.
TEST(TiffReader, JpegStripWithItsOwnTables) {
    const auto jpeg = FixtureBytes("jpeg/colour.jpg");
    const auto file = BuildTiff(40, 24, 8, 3, 7, 6, jpeg, {{530, {3, {2, 2}}}});
    const Bitmap b = ReadTiff({file, "j.tif"});
    EXPECT_EQ(test::CompareToReference(b, test::LoadNetpbm(FixturePath("jpeg/colour.ppm")), 1), "");
}

TEST(TiffReader, SixteenBitReduction) {
    std::vector<std::uint8_t> strip;
    for (std::uint16_t v : {65280, 32896, 65535, 0, 257}) test::PutU16le(strip, v);
    const Bitmap b = ReadTiff({BuildTiff(5, 1, 16, 1, 1, 1, strip), "g16.tif"});
    const int expected[] = {254, 128, 255, 0, 1};
    for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(b, x, 0).red, expected[x]) << x;
}

TEST(TiffReader, RefusedFiles) {
    const std::vector<std::uint8_t> pixel = {1, 2, 3};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        GraphicErrorKind kind;
    };
    const Case cases[] = {
        {"zero width", BuildTiff(0, 1, 8, 3, 1, 2, pixel), GraphicErrorKind::InvalidImage},
        {"zero height", BuildTiff(1, 0, 8, 3, 1, 2, pixel), GraphicErrorKind::InvalidImage},
        {"not a TIFF", {'I', 'X', 42, 0, 8, 0, 0, 0}, GraphicErrorKind::InvalidImage},
        {"version 43", {'I', 'I', 43, 0, 8, 0, 0, 0}, GraphicErrorKind::InvalidImage},
        {"old-style JPEG", BuildTiff(1, 1, 8, 3, 6, 2, pixel),
         GraphicErrorKind::UnsupportedFeature},
        {"NeXT", BuildTiff(1, 1, 8, 3, 32766, 2, pixel), GraphicErrorKind::UnsupportedFeature},
        {"compression 12345", BuildTiff(1, 1, 8, 3, 12345, 2, pixel),
         GraphicErrorKind::UnsupportedFeature},
        {"32 bits per sample", BuildTiff(1, 1, 32, 1, 1, 1, pixel),
         GraphicErrorKind::UnsupportedFeature},
        {"RGB with one sample", BuildTiff(1, 1, 8, 1, 1, 2, pixel), GraphicErrorKind::InvalidImage},
        {"too large", BuildTiff(200000, 200000, 8, 3, 1, 2, pixel), GraphicErrorKind::InvalidImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadTiff({c.bytes, "x.tif"});
            ADD_FAILURE() << "decoded";
        } catch (const GraphicError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.formatText(), "TIF/TIFF");
        }
    }
}

TEST(TiffReader, TruncationSweepFailsCleanly) {
    for (const char* name :
         {"rgb8_lzw.tif", "bilevel_g3.tif", "rgb8_jpeg_ycbcr.tif", "rgb8_separate.tif"}) {
        const auto bytes = FixtureBytes(std::string("tiff/") + name);
        test::TruncationSweep(bytes, 3, [](const std::vector<std::uint8_t>& b) {
            ReadTiff({b, "t.tif"});
        });
    }
}

TEST(EpsReader, PreviewAndRefusal) {
    const auto eps = FixtureBytes("eps/preview.eps");
    const Bitmap b = ReadEps({eps, "preview.eps"});
    EXPECT_EQ(test::CompareToReference(b, test::LoadNetpbm(FixturePath("eps/preview.pam"))), "");

    auto wrongMagic = eps;
    wrongMagic[0] = '%';
    auto offsetOutside = eps;
    offsetOutside[23] = 0x7F;
    for (const auto& bytes : {wrongMagic, offsetOutside}) {
        try {
            ReadEps({bytes, "x.eps"});
            ADD_FAILURE() << "decoded";
        } catch (const GraphicError& e) {
            EXPECT_EQ(e.kind(), GraphicErrorKind::InvalidImage);
            EXPECT_EQ(e.formatText(), "EPS");
        }
    }
    test::TruncationSweep(eps, 7, [](const std::vector<std::uint8_t>& prefix) {
        ReadEps({prefix, "t.eps"});
    });
}

}  // namespace
}  // namespace rastrel

namespace rastrel {
namespace {

// Files the fuzzer found, each one row: they decode (to the size given) or
// fail with a library error. huge_picture_no_strips: a 315-byte file declaring
// a large picture whose rows no strip reaches; converting them one by one once
// took many seconds (the height is cut to a quarter of the finding's here).
TEST(TiffReader, FuzzFindings) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
    };
    for (const Case& c : {Case{"huge_picture_no_strips", 33317, 16383}}) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        ASSERT_NO_THROW(b = ReadTiffFile(std::string("found/") + c.name + ".tif"));
        EXPECT_EQ(b.width(), c.width);
        EXPECT_EQ(b.height(), c.height);
    }
}

}  // namespace
}  // namespace rastrel
