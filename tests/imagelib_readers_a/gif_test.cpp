/*
 * Checks ReadGif against reference pictures, against small GIF files assembled in memory, and
 * against files cut at every length. The assembled files start with Header, which writes
 * everything up to the global colour table; AppendImage then adds one image and the trailer, so
 * nothing may be appended after it. Fixture tests compare colours through PixelAt or
 * CompareToReference, while the built files are checked by their raw palette indexes. Refusals are
 * checked by error kind and format name as well as by the throw itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "fixture_util.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

using test::FixtureBytes;

Bitmap Read(const std::vector<std::uint8_t>& bytes) {
    return ReadGif({bytes, "x.gif"});
}

TEST(GifReader, FixturesMatchIndependentDecoder) {
    for (const char* name : {"plain", "interlaced", "two_colours", "five_colours", "full_table",
                             "animated", "cropped", "gm", "gm_interlaced"}) {
        SCOPED_TRACE(name);
        const Bitmap bmp = Read(FixtureBytes(std::string("gif/") + name + ".gif"));
        // Indexed8 is expected whatever the size of the colour table, so small tables are not
        // packed into fewer bits.
        EXPECT_EQ(bmp.format(), PixelFormat::Indexed8);
        const auto ref = test::LoadNetpbm(test::FixturePath(std::string("gif/") + name + ".ppm"));
        EXPECT_EQ(test::CompareToReference(bmp, ref), "");
    }
}

// An interlaced GIF stores its rows in four passes, so a reader that left them in stored order
// would differ from the plain file here.
TEST(GifReader, InterlacedEqualsPlain) {
    const Bitmap a = Read(FixtureBytes("gif/plain.gif"));
    const Bitmap b = Read(FixtureBytes("gif/interlaced.gif"));
    ASSERT_EQ(a.height(), b.height());
    for (std::uint32_t y = 0; y < a.height(); ++y) {
        for (std::uint32_t x = 0; x < a.width(); ++x) {
            ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y)) << x << "," << y;
        }
    }
}

TEST(GifReader, ImageSizeNotScreenSize) {
    const Bitmap b = Read(FixtureBytes("gif/cropped.gif"));
    EXPECT_EQ(b.width(), 20u);
    EXPECT_EQ(b.height(), 10u);
}

// The global table of plain.gif moved behind the image descriptor; a decoy
// global table of black entries stays in front.
std::vector<std::uint8_t> WithLocalTable(const std::vector<std::uint8_t>& gif) {
    // The low three bits n give a table of 2 << n entries of 3 bytes each: n = 1 means 4 entries,
    // 12 bytes. The table starts at 13, after the 6-byte signature and the 7-byte screen
    // descriptor.
    const std::uint8_t packed = gif[10];
    const std::size_t tableBytes = 3u * (2u << (packed & 7));
    std::vector<std::uint8_t> table(gif.begin() + 13, gif.begin() + 13 + tableBytes);
    std::vector<std::uint8_t> out(gif.begin(), gif.begin() + 13);
    out.insert(out.end(), tableBytes, 0);
    std::size_t pos = 13 + tableBytes;
    while (gif[pos] == 0x21) {  // copy extensions
        // Skips the introducer and label, then hops over the sub-blocks by their length bytes
        // until end rests on the zero terminator, which is copied too.
        std::size_t end = pos + 2;
        while (gif[end] != 0) end += gif[end] + 1u;
        out.insert(out.end(), gif.begin() + static_cast<long>(pos),
                   gif.begin() + static_cast<long>(end) + 1);
        pos = end + 1;
    }
    // Copies the separator, position and size but not the tenth byte, the descriptor's flags.
    out.insert(out.end(), gif.begin() + static_cast<long>(pos),
               gif.begin() + static_cast<long>(pos) + 9);
    // The new flags announce a local table of the same size and leave the interlace bit clear. The
    // input must therefore be a non-interlaced GIF whose first image has no local table of its
    // own.
    out.push_back(static_cast<std::uint8_t>(0x80 | (packed & 7)));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), gif.begin() + static_cast<long>(pos) + 10, gif.end());
    return out;
}

TEST(GifReader, LocalTableReplacesGlobal) {
    const auto plain = FixtureBytes("gif/plain.gif");
    const Bitmap a = Read(plain);
    // If the decoy table were used, every pixel would come out black and differ from the plain
    // file wherever that is not black.
    const Bitmap b = Read(WithLocalTable(plain));
    for (std::uint32_t y = 0; y < a.height(); ++y) {
        for (std::uint32_t x = 0; x < a.width(); ++x) {
            ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y)) << x << "," << y;
        }
    }
}

std::vector<std::uint8_t> Header(const char* sig, std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> g(sig, sig + 6);
    test::PutU16le(g, w);
    test::PutU16le(g, h);
    // Bit 7 announces the global table and the zero size bits mean 2 << 0 entries, here black and
    // white. Background index and aspect byte are 0.
    g.insert(g.end(), {0x80, 0, 0});  // global table of 2 entries
    g.insert(g.end(), {0, 0, 0, 255, 255, 255});
    return g;
}

// With minCode 2, the clear code is 4, the end code 5, and codes start 3 bits wide. All the data
// goes into one sub-block with a one-byte length, so lzw may hold at most 255 bytes.
void AppendImage(std::vector<std::uint8_t>& g, std::uint16_t w, std::uint16_t h,
                 std::vector<std::uint8_t> lzw, std::uint8_t minCode = 2) {
    g.push_back(0x2C);
    test::PutU16le(g, 0);
    test::PutU16le(g, 0);
    test::PutU16le(g, w);
    test::PutU16le(g, h);
    g.push_back(0);
    g.push_back(minCode);
    g.push_back(static_cast<std::uint8_t>(lzw.size()));
    g.insert(g.end(), lzw.begin(), lzw.end());
    g.push_back(0);
    g.push_back(0x3B);
}

TEST(GifReader, BuiltFiles) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t width;  // 0: empty picture
        std::vector<std::uint8_t> firstRow;
    };
    auto trailerFirst = Header("GIF89a", 4, 4);
    // A comment extension holding "hi", then the trailer: the file is well formed but has no
    // image, and the reader is to return an empty bitmap.
    trailerFirst.insert(trailerFirst.end(), {0x21, 0xFE, 2, 'h', 'i', 0, 0x3B});

    // Codes of 3 bits: clear(4), 1, 1, 0, end(5) -> indexes 1 1 0.
    auto good = Header("gif87a", 3, 1);
    // Codes are packed from the low bit up: 0x4C is 01 001 100, read from the right as 4, then 1,
    // then the low two bits of the second 1. Its third bit is the lowest bit of 0x50.
    AppendImage(good, 3, 1, {0x4C, 0x50});

    // Clear, then code 7 which is not yet defined: decoding stops, row stays 0.
    auto badCode = Header("GIF89a", 3, 1);
    AppendImage(badCode, 3, 1, {0x3C, 0x00});

    // No end code and data running out: what was decoded stays.
    auto noEnd = Header("GIF89a", 3, 1);
    // After 4 and 1 only two bits remain, too few for a code, so one pixel is set and the other
    // two stay 0.
    AppendImage(noEnd, 3, 1, {0x4C});

    const Case cases[] = {
        {"trailer before any image", trailerFirst, 0, {}},
        {"lower-case signature", good, 3, {1, 1, 0}},
        {"undefined code", badCode, 3, {0, 0, 0}},
        {"missing end code", noEnd, 3, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b = Read(c.bytes);
        ASSERT_EQ(b.width(), c.width);
        // For the empty picture firstRow is empty, so row(0) is never asked for.
        for (std::size_t x = 0; x < c.firstRow.size(); ++x) {
            EXPECT_EQ(b.row(0)[x], c.firstRow[x]) << x;
        }
    }
}

TEST(GifReader, RefusedFiles) {
    auto zeroSize = Header("GIF89a", 4, 4);
    // The screen is 4 x 4; only the image descriptor has the zero width.
    AppendImage(zeroSize, 0, 4, {0x4C, 0x50});
    auto codeSize12 = Header("GIF89a", 4, 4);
    AppendImage(codeSize12, 4, 4, {0x4C, 0x50}, 12);
    auto strayByte = Header("GIF89a", 4, 4);
    // 0x99 stands where a block must begin, but it is neither an extension, an image nor the
    // trailer.
    strayByte.push_back(0x99);
    const std::vector<std::uint8_t> notGif = {'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    for (const auto& bytes : {zeroSize, codeSize12, strayByte, notGif}) {
        try {
            Read(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const GraphicError& e) {
            EXPECT_EQ(e.kind(), GraphicErrorKind::InvalidImage);
            EXPECT_EQ(e.formatText(), "GIF");
        }
    }
    // The file ends right after the colour table, where a block is due; running out of data is a
    // ReadError here, not an InvalidImage.
    auto cut = Header("GIF89a", 4, 4);
    EXPECT_THROW(Read(cut), ReadError);
}

TEST(GifReader, TruncationSweepFailsCleanly) {
    for (const char* name : {"interlaced.gif", "animated.gif"}) {
        const auto bytes = FixtureBytes(std::string("gif/") + name);
        // The count is not checked: a prefix may decode or raise a library error, and only another
        // exception or a crash fails the test.
        test::TruncationSweep(bytes, 1, [](const std::vector<std::uint8_t>& b) { Read(b); });
    }
}

}  // namespace
}  // namespace rastrel

namespace rastrel {
namespace {

// Files the fuzzer found, each one row: they must decode or fail with a
// library error. huge_image_tiny_data: a 48-byte file declaring a large image
// (once made the reader hold the picture twice; its size here is reduced).
TEST(GifReader, FuzzFindings) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
    };
    for (const Case& c : {Case{"huge_image_tiny_data", 4000, 3000}}) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        ASSERT_NO_THROW(b = Read(test::FixtureBytes(std::string("gif/found/") + c.name + ".gif")));
        EXPECT_EQ(b.width(), c.width);
        EXPECT_EQ(b.height(), c.height);
    }
}

}  // namespace
}  // namespace rastrel
