// Every fixture made by an independent tool decodes to that tool's pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "pam.h"
#include "readers/readers.h"

namespace {

using rastrel::Bitmap;
using rastrel::PixelFormat;
using rastrel::ReadSource;
using Reader = Bitmap (*)(const ReadSource&);

// One row of the fixture table: the reader to call, the pixel format its bitmap must have, and how
// far each colour channel may stray from the reference picture. Rows that leave tolerance out
// demand exact equality.
struct FixtureCase {
    const char* file;  // under tests/fixtures/
    Reader read;
    // Format the reader must choose in memory, which need not match the depth in the file. Two-bit
    // and three-plane PCX files are expected as Indexed4, and 16-bit grey files as Indexed8.
    PixelFormat format;
    int tolerance = 0;  // only where the two decoders' colour arithmetic differs
};

// Each path serves twice: it names the input, and with ".pam" appended it names the reference
// picture. A new row therefore needs both files on disk. The CMYK row is the one that allows a
// difference, of 1 per channel.
const std::vector<FixtureCase> kFixtures = {
    {"targa/rgb24_bottomup.tga", rastrel::ReadTarga, PixelFormat::Bgr24},
    {"targa/rgb24_topdown.tga", rastrel::ReadTarga, PixelFormat::Bgr24},
    {"targa/rgb24_rle.tga", rastrel::ReadTarga, PixelFormat::Bgr24},
    {"targa/cmap.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/cmap_rle.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/grey.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/grey_rle.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/rgba32_topdown.tga", rastrel::ReadTarga, PixelFormat::Bgra32},
    {"targa/rgba32_rle.tga", rastrel::ReadTarga, PixelFormat::Bgra32},
    {"targa/greyalpha16_raw_top.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/greyalpha16_raw_bottom.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/greyalpha16_rle_top.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"targa/greyalpha16_rle_bottom.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
    {"pcx/rgb24_planes3.pcx", rastrel::ReadPcx, PixelFormat::Bgr24},
    {"pcx/im_rgb24.pcx", rastrel::ReadPcx, PixelFormat::Bgr24},
    {"pcx/pal8.pcx", rastrel::ReadPcx, PixelFormat::Indexed8},
    {"pcx/im_pal8.pcx", rastrel::ReadPcx, PixelFormat::Indexed8},
    {"pcx/pal4_planes4.pcx", rastrel::ReadPcx, PixelFormat::Indexed4},
    {"pcx/pal4_packed.pcx", rastrel::ReadPcx, PixelFormat::Indexed4},
    {"pcx/pal2_packed.pcx", rastrel::ReadPcx, PixelFormat::Indexed4},
    {"pcx/pal2_planes2.pcx", rastrel::ReadPcx, PixelFormat::Indexed4},
    {"pcx/pal3_planes3.pcx", rastrel::ReadPcx, PixelFormat::Indexed4},
    {"pcx/im_rgba32.pcx", rastrel::ReadPcx, PixelFormat::Bgra32},
    {"pcx/mono.pcx", rastrel::ReadPcx, PixelFormat::Indexed1},
    {"ppm/p1.pbm", rastrel::ReadPpm, PixelFormat::Indexed1},
    {"ppm/p4.pbm", rastrel::ReadPpm, PixelFormat::Indexed1},
    {"ppm/p2.pgm", rastrel::ReadPpm, PixelFormat::Indexed8},
    {"ppm/p5.pgm", rastrel::ReadPpm, PixelFormat::Indexed8},
    {"ppm/p5_max15.pgm", rastrel::ReadPpm, PixelFormat::Indexed8},
    {"ppm/p3.ppm", rastrel::ReadPpm, PixelFormat::Bgr24},
    {"ppm/p3_comment.ppm", rastrel::ReadPpm, PixelFormat::Bgr24},
    {"ppm/p6.ppm", rastrel::ReadPpm, PixelFormat::Bgr24},
    {"ppm/p6_16bit.ppm", rastrel::ReadPpm, PixelFormat::Bgr24},
    {"ppm/p3_16bit.ppm", rastrel::ReadPpm, PixelFormat::Bgr24},
    {"sgi/rgb_verbatim.sgi", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"sgi/rgb_rle.rgb", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"sgi/grey_rle.bw", rastrel::ReadSgi, PixelFormat::Indexed8},
    {"sgi/grey16_rle.bw", rastrel::ReadSgi, PixelFormat::Indexed8},
    {"sgi/im_rgb.sgi", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"sgi/im_rgb_rle.sgi", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"sgi/rgba_rle.rgba", rastrel::ReadSgi, PixelFormat::Bgra32},
    {"sgi/rgb16_verbatim.sgi", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"sgi/rgb16_rle.sgi", rastrel::ReadSgi, PixelFormat::Bgr24},
    {"psd/rgb_raw.psd", rastrel::ReadPsd, PixelFormat::Bgr24},
    {"psd/rgb_rle.psd", rastrel::ReadPsd, PixelFormat::Bgr24},
    {"psd/rgba_rle.psd", rastrel::ReadPsd, PixelFormat::Bgra32},
    {"psd/grey_rle.psd", rastrel::ReadPsd, PixelFormat::Indexed8},
    {"psd/grey16_rle.psd", rastrel::ReadPsd, PixelFormat::Indexed8},
    {"psd/bitmap.psd", rastrel::ReadPsd, PixelFormat::Indexed1},
    {"psd/rgb16_raw.psd", rastrel::ReadPsd, PixelFormat::Bgr24},
    {"psd/rgb16_rle.psd", rastrel::ReadPsd, PixelFormat::Bgr24},
    {"psd/cmyk_rle.psd", rastrel::ReadPsd, PixelFormat::Bgr24, 1},
    // Files written by the programs themselves (samples/README.md).
    {"samples/08w125.psp", rastrel::ReadPsp, PixelFormat::Indexed8},
    {"samples/24w124.psp", rastrel::ReadPsp, PixelFormat::Bgr24},
    {"samples/bitmap_about_logo.psp", rastrel::ReadPsp, PixelFormat::Bgr24},
    {"samples/document.psp", rastrel::ReadPsp, PixelFormat::Bgra32},
    {"samples/la.tga", rastrel::ReadTarga, PixelFormat::Indexed8},
};

// The path is relative, so the test has to run from the directory that holds tests/fixtures.
std::string FixturePath(const char* file) {
    return std::string("tests/fixtures/") + file;
}

// Decodes each row and checks first the format, then the pixels. Errors from the reader are caught
// per row, but the file loading and ReadPam throw std::runtime_error, so a fixture or reference
// that is absent ends the loop instead of being skipped.
TEST(ReadersBFixtures, DecodeToTheIndependentDecodersPixels) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const std::string path = FixturePath(c.file);
        const std::vector<std::uint8_t> bytes = kestrine_test::FileBytes(path);
        Bitmap bmp;
        try {
            bmp = c.read({bytes, path});
        } catch (const rastrel::Error& e) {
            ADD_FAILURE() << "have error \"" << e.what() << "\", want a picture";
            // Nothing was decoded, so both comparisons are left out and the remaining fixtures
            // still run.
            continue;
        }
        // ComparePixels looks at colours through PixelAt, so it would accept an indexed bitmap in
        // place of a 24-bit one with the same colours; the format needs its own check. The casts
        // make a mismatch print as two numbers.
        EXPECT_EQ(static_cast<int>(bmp.format()), static_cast<int>(c.format)) << "pixel format";
        // ComparePixels returns an empty string on a match, so comparing with "" puts its
        // description of the first differing pixel into the test output.
        EXPECT_EQ(
            kestrine_test::ComparePixels(bmp, kestrine_test::ReadPam(path + ".pam"), c.tolerance),
            "");
    }
}

// Rows stored bottom-up are turned: both orientations give one picture.
TEST(ReadersBFixtures, TargaBottomUpEqualsTopDown) {
    const auto up = kestrine_test::FileBytes(FixturePath("targa/rgb24_bottomup.tga"));
    const auto down = kestrine_test::FileBytes(FixturePath("targa/rgb24_topdown.tga"));
    // Byte 17 of a Targa header is the image descriptor, and its bit 0x20 is set when the first
    // stored row is the top one. One file must give 0 and the other 32; with equal bits the test
    // would pass without any row being turned.
    ASSERT_NE(up[17] & 0x20, down[17] & 0x20) << "fixtures must differ in orientation";
    const Bitmap a = rastrel::ReadTarga({up, ""}), b = rastrel::ReadTarga({down, ""});
    // Has to be an ASSERT: std::equal below reads a.byteSize() bytes from b, which is in bounds
    // only when both sizes agree.
    ASSERT_EQ(a.byteSize(), b.byteSize());
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.byteSize(), b.data()));
}

// The maximum value is not applied: a map with maximum 15 stays dark.
TEST(ReadersBFixtures, PgmWithMaximum15KeepsItsValues) {
    const auto bytes = kestrine_test::FileBytes(FixturePath("ppm/p5_max15.pgm"));
    const Bitmap bmp = rastrel::ReadPpm({bytes, ""});
    // Finds the raster without parsing the header. A P5 file with a maximum below 256 stores one
    // byte a sample, so the last width * height bytes are the pixels, provided nothing follows
    // them. A 4x3 picture in a 23-byte file would start at 11. The size_t conversion widens the
    // product.
    const std::size_t raster = bytes.size() - std::size_t{bmp.width()} * bmp.height();
    int highest = 0;
    for (std::uint32_t y = 0; y < bmp.height(); ++y) {
        for (std::uint32_t x = 0; x < bmp.width(); ++x) {
            // Compares the stored index itself with the file's byte, before any palette lookup.
            // Scaling to the full range would turn a 15 into 255 and fail here.
            EXPECT_EQ(bmp.row(y)[x], bytes[raster + std::size_t{y} * bmp.width() + x]);
            highest = std::max<int>(highest, bmp.row(y)[x]);
        }
    }
    EXPECT_LE(highest, 15);
    // An all-zero raster would satisfy both the byte comparison and the upper limit, so at least
    // one sample must be above zero.
    EXPECT_GT(highest, 0);
}

// 16-bit samples: 65280 (high byte 255) becomes 254 and 32896 becomes 128.
TEST(ReadersBFixtures, SixteenBitSamplesAreReducedByTruncation) {
    // Raw and run-length or text and binary variants of three formats, so each decoding path has
    // to reduce samples alike. The first pixel of each file must hold the two stored values named
    // below.
    const std::pair<const char*, Reader> cases[] = {
        {"sgi/rgb16_verbatim.sgi", rastrel::ReadSgi}, {"sgi/rgb16_rle.sgi", rastrel::ReadSgi},
        {"psd/rgb16_raw.psd", rastrel::ReadPsd},      {"psd/rgb16_rle.psd", rastrel::ReadPsd},
        {"ppm/p6_16bit.ppm", rastrel::ReadPpm},       {"ppm/p3_16bit.ppm", rastrel::ReadPpm},
    };
    for (const auto& [file, read] : cases) {
        SCOPED_TRACE(file);
        const auto bytes = kestrine_test::FileBytes(FixturePath(file));
        // Literal values are checked because ReadPam scales its 16-bit samples with the same
        // formula; a mistake common to both would go unnoticed in the table test.
        const rastrel::PaletteEntry first = rastrel::PixelAt(read({bytes, ""}), 0, 0);
        // 65280 * 255 / 65535 is just over 254. Keeping only the high byte would give 255, so this
        // channel tells the two methods apart.
        EXPECT_EQ(first.red, 254);    // stored 65280
        // 32896 is 128 * 257, so the division is exact and the high byte gives 128 as well.
        EXPECT_EQ(first.green, 128);  // stored 32896
    }
}

}  // namespace
