/*
 * Checks the BMP reader from three sides: fixture files against the output of another decoder,
 * small files built in memory against known palette indexes, and cut or damaged files against the
 * library's error type. Every test reads through Decode. For the built files, MakeRle wraps raw
 * pixel data in headers and a palette, and Indexes turns the decoded bitmap back into text that
 * can be compared.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "netpbm.h"
#include "readers/readers.h"

namespace {

using rastrel::Bitmap;
using rastrel::PixelFormat;

Bitmap Decode(const std::vector<std::uint8_t>& bytes) {
    return rastrel::ReadBmp({bytes, "x.bmp"});
}

// The first pixel that differs, in have/want form; empty when all match.
struct FixtureCase {
    const char* stem;
    PixelFormat format;
    // Appended to the stem to find the reference file. The .pam extension also switches on the
    // third argument of FirstDifference; PAM is the Netpbm format that can carry alpha.
    const char* expected;  // extension of the independent decoder's output
    int bits = 8;          // significant bits per channel in the file
};

class BmpFixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(BmpFixtures, MatchIndependentDecoder) {
    const FixtureCase& c = GetParam();
    const auto bytes =
        testpics::ReadFile(testpics::FixturePath(std::string("bmp/") + c.stem + ".bmp"));
    const auto want = testpics::ParseNetpbm(
        testpics::ReadFile(testpics::FixturePath(std::string("bmp/") + c.stem + c.expected)));
    const Bitmap have = Decode(bytes);
    // The format is checked apart from the pixels, because a palette picture expanded to 24 bits
    // could match the reference colour for colour. The casts make a mismatch print as numbers.
    EXPECT_EQ(int(have.format()), int(c.format)) << "pixel format (bits per pixel)";
    EXPECT_EQ(testpics::FirstDifference(have, want, std::string(c.expected) == ".pam", c.bits), "");
}

// The last argument names each test after its stem, so stems must be unique and made of letters
// and digits only, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Files, BmpFixtures,
                         testing::Values(FixtureCase{"rgb24", PixelFormat::Bgr24, ".ppm"},
                                         FixtureCase{"topdown24", PixelFormat::Bgr24, ".ppm"},
                                         FixtureCase{"netpbm24", PixelFormat::Bgr24, ".ppm"},
                                         FixtureCase{"core24", PixelFormat::Bgr24, ".ppm"},
                                         FixtureCase{"os2core24", PixelFormat::Bgr24, ".ppm"},
                                         FixtureCase{"os2pal8", PixelFormat::Indexed8, ".ppm"},
                                         FixtureCase{"pal8", PixelFormat::Indexed8, ".ppm"},
                                         FixtureCase{"rle8", PixelFormat::Indexed8, ".ppm"},
                                         FixtureCase{"pal4", PixelFormat::Indexed4, ".ppm"},
                                         FixtureCase{"netpbm4", PixelFormat::Indexed4, ".ppm"},
                                         FixtureCase{"pal1", PixelFormat::Indexed1, ".ppm"},
                                         FixtureCase{"fields565", PixelFormat::Rgb565, ".ppm"},
                                         FixtureCase{"fields555", PixelFormat::Rgb555, ".ppm"},
                                         FixtureCase{"fields4444", PixelFormat::Bgra32, ".pam", 4},
                                         FixtureCase{"rgba32", PixelFormat::Bgra32, ".pam"},
                                         FixtureCase{"bgra32v3", PixelFormat::Bgra32, ".pam"}),
                         [](const auto& p) { return std::string(p.param.stem); });

// Every proper prefix of a good file fails with a library error, never a crash
// or a picture.
TEST(BmpReader, EveryPrefixFailsCleanly) {
    for (const char* stem : {"rgb24", "rle8", "pal4", "core24", "fields4444"}) {
        const auto bytes =
            testpics::ReadFile(testpics::FixturePath(std::string("bmp/") + stem + ".bmp"));
        // Starts at 0, so the empty file is included, and stops one byte short of the full file.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // The copy is exactly n bytes long, so a read past the cut is also a read past the
            // vector's contents.
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            EXPECT_THROW(Decode(prefix), rastrel::Error) << stem << " cut to " << n << " bytes";
        }
    }
}

// A 40-byte-header 8-bit file around `data` with a 4-entry palette
// (index i is grey 60*i), width 6, height 3 (bottom-up).
std::vector<std::uint8_t> MakeRle(std::uint32_t compression, unsigned bits,
                                  const std::vector<std::uint8_t>& data, std::int32_t height = 3) {
    std::vector<std::uint8_t> f;
    // BMP fields are stored low byte first; u32 builds on this by writing its low half before its
    // high half.
    auto u16 = [&](unsigned v) {
        f.push_back(std::uint8_t(v));
        f.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // File header, info header and palette: 14 + 40 + 16 = 70, where the pixel data begins.
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    f.push_back('B');
    f.push_back('M');
    u32(offset + std::uint32_t(data.size()));
    u32(0);
    u32(offset);
    u32(40);
    u32(6);
    // A negative height keeps its two's complement bits, so -3 is written as 0xFFFFFFFD, which BMP
    // reads as three rows stored top-down.
    u32(std::uint32_t(height));
    u16(1);
    u16(bits);
    u32(compression);
    u32(std::uint32_t(data.size()));
    u32(0);
    u32(0);
    // The number of palette entries in use. With 0 here, an 8-bit file would be taken to have 256
    // entries and the palette would run into the data.
    u32(4);
    u32(0);
    for (unsigned i = 0; i < 4; ++i) {
        f.push_back(std::uint8_t(60 * i));
        f.push_back(std::uint8_t(60 * i));
        f.push_back(std::uint8_t(60 * i));
        f.push_back(0);
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Writes each pixel's index as one character, rows top-down and separated by slashes. Any format
// other than Indexed8 is read as 4-bit, with the even pixel in the high half of the byte. Indexes
// above 9 would come out as the characters after '9'.
std::string Indexes(const Bitmap& b) {
    std::string s;
    for (std::uint32_t y = 0; y < b.height(); ++y) {
        if (y) s += '/';
        for (std::uint32_t x = 0; x < b.width(); ++x) {
            const unsigned v = b.format() == PixelFormat::Indexed8
                                   ? b.row(y)[x]
                                   : ((x & 1) ? b.row(y)[x / 2] & 15 : b.row(y)[x / 2] >> 4);
            s += char('0' + v);
        }
    }
    return s;
}

// Escapes of the run-length codings; rows shown top-down, skipped pixels are 0.
TEST(BmpReader, RunLengthEscapes) {
    struct Case {
        const char* name;
        std::uint32_t compression;
        unsigned bits;
        // The bytes go in pairs. A nonzero count with a value is a run. After a zero count, 0 ends
        // the row, 1 ends the bitmap, 2 moves right and up by the next two bytes, and 3 or more
        // announces that many literal pixels, padded to an even number of bytes.
        std::vector<std::uint8_t> data;
        const char* want;
    };
    // Coding starts at the bottom row, so the first row in data is the last in want. In the delta
    // case, 1,2 paints index 2 at x 0, then 0,2,2,1 moves from x 1 to x 3 and one row up, where
    // 1,3 paints index 3. The three literals of rle8 need a padding byte; in rle4 they fill two
    // bytes and need none.
    const Case cases[] = {
        {"rle8 runs and end of line",
         1,
         8,
         {3, 1, 3, 2, 0, 0, 6, 3, 0, 0, 2, 1, 0, 1},
         "110000/333333/111222"},
        {"rle8 absolute run padded", 1, 8, {0, 3, 1, 2, 3, 0, 0, 0, 0, 1}, "000000/000000/123000"},
        {"rle8 delta skips", 1, 8, {1, 2, 0, 2, 2, 1, 1, 3, 0, 1}, "000000/000300/200000"},
        {"rle8 run past the row is cut", 1, 8, {9, 2, 0, 1}, "000000/000000/222222"},
        {"rle8 rows after the last are dropped",
         1,
         8,
         {0, 2, 0, 9, 1, 1, 0, 1},
         "000000/000000/000000"},
        {"rle4 alternating nibbles", 2, 4, {5, 0x12, 0, 0, 3, 0x33, 0, 1}, "000000/333000/121210"},
        {"rle4 absolute odd count", 2, 4, {0, 3, 0x12, 0x30, 0, 1}, "000000/000000/123000"},
    };
    for (const Case& c : cases) {
        const Bitmap b = Decode(MakeRle(c.compression, c.bits, c.data));
        EXPECT_EQ(Indexes(b), c.want) << c.name;
    }
}

TEST(BmpReader, DamagedFilesRaiseLibraryErrors) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    // Six 8-bit pixels pad to 8 bytes a row, and three rows make 24, so the data itself fits and
    // only the patched bytes are wrong.
    std::vector<std::uint8_t> notBm = MakeRle(0, 8, std::vector<std::uint8_t>(24, 0));
    notBm[0] = 'X';
    std::vector<std::uint8_t> badHeader = MakeRle(0, 8, std::vector<std::uint8_t>(24, 0));
    // Offset 14 is the low byte of the info header's size, turning 40 into 41.
    badHeader[14] = 41;
    std::vector<std::uint8_t> huge = MakeRle(0, 8, std::vector<std::uint8_t>(24, 0));
    // The width sits at offsets 18 to 21, low byte first. At 8 bits a pixel its size in bits no
    // longer fits in 32 bits, so wrapped arithmetic could make the picture look small.
    huge[18] = huge[19] = huge[20] = 0xFF;
    huge[21] = 0x7F;  // width 2^31-1
    // The first two run-length streams stop too early: one ends a row but never the bitmap, the
    // other promises nine literals and holds two. The rest have a header that breaks a rule, such
    // as run-length coding with a negative height or with the wrong bit count.
    const Case cases[] = {
        {"rle8 without end of bitmap", MakeRle(1, 8, {3, 1, 0, 0})},
        {"rle8 absolute run past the data", MakeRle(1, 8, {0, 9, 1, 2})},
        {"rle top-down", MakeRle(1, 8, {0, 1}, -3)},
        {"rle8 with 4 bits", MakeRle(1, 4, {0, 1})},
        {"no signature", notBm},
        {"unknown header size", badHeader},
        {"huge width", huge},
        {"zero height", MakeRle(0, 8, std::vector<std::uint8_t>(24, 0), 0)},
        {"jpeg inside", MakeRle(4, 24, std::vector<std::uint8_t>(24, 0))},
        {"bit count 2", MakeRle(0, 2, std::vector<std::uint8_t>(24, 0))},
    };
    for (const Case& c : cases) EXPECT_THROW(Decode(c.file), rastrel::Error) << c.name;
}

}  // namespace
