// Bad files: each raises its error kind with its format text, and every prefix of a
// good file fails cleanly.
#include <gtest/gtest.h>

#include <optional>

#include "built.h"
#include "core/errors.h"
#include "pam.h"
#include "readers/readers.h"

namespace {

using kestrine_test::Bytes;
using rastrel::Bitmap;
using rastrel::GraphicErrorKind;
using rastrel::ReadSource;
using Reader = Bitmap (*)(const ReadSource&);

// Feeds the readers image bytes damaged in a known way and checks how they refuse them. Small
// builders lay down a plausible header, With overwrites bytes at a fixed offset and Sized pads the
// rest, so that many cases differ from a sound header in a single field. The first test walks a
// table of ErrorCase rows and matches the type, kind and format text of the exception. The second
// cuts good files at each length and counts the failures. Both call the readers through one
// function pointer type and hand them bytes already in memory.
struct ErrorCase {
    const char* name;
    Reader read;
    std::vector<std::uint8_t> data;
    std::optional<GraphicErrorKind> kind;  // none: the file layer's ReadError
    // Compared only when a GraphicError is caught; rows that expect a ReadError leave it out and
    // keep the empty default.
    const char* format = "";
};

// Overwrites in place and never grows the vector, so at + bytes.size() must not exceed v.size().
// Taking v by value leaves the caller's data untouched, which lets several rows patch the same psp
// or rla. An empty list of bytes changes nothing.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> v, std::size_t at,
                               std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
}

// The braces pick the range constructor, since string iterators do not convert to a byte. No
// closing zero is added: "P2 3" gives 4 bytes and the input really ends there.
std::vector<std::uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// The path is relative, so the tests must be started from the directory that holds tests/.
std::vector<std::uint8_t> Fixture(const char* file) {
    return kestrine_test::FileBytes(std::string("tests/fixtures/") + file);
}

// Counts out a 128-byte header: 12 bytes up to the corners, 53 zeros, planes at offset 65, two
// 16-bit fields, 58 zeros. The corners are inclusive, so x 0 to 3 and y 0 to 1 make 4 x 2 pixels.
// The 64 bytes after it cover even three 8-bit planes (24 bytes), so a refusal comes from the
// header and not from missing data.
std::vector<std::uint8_t> PcxHeader(unsigned planes, unsigned bits) {
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(bits).le16(0).le16(0).le16(3).le16(1).zeros(48 + 4 + 1);
    b.u8(planes).le16(4).le16(1).zeros(128 - 70);
    return b.zeros(64).v;
}

// Offsets that the rows below patch: version at 4, height at 14, width at 18, all big-endian. The
// three zero lengths leave the sections after the header empty, which puts the compression word at
// 38. A 2 x 2 picture of three 8-bit channels needs 12 of the 64 trailing bytes.
std::vector<std::uint8_t> PsdHeader(unsigned channels, unsigned depth, unsigned mode,
                                    unsigned compression) {
    Bytes b;
    b.text("8BPS").be16(1).zeros(6).be16(channels).be32(2).be32(2).be16(depth).be16(mode);
    return b.be32(0).be32(0).be32(0).be16(compression).zeros(64).v;
}

// Pads with zeros up to total, and would cut head if total were smaller. The total decides how far
// a reader gets: Targa's 40 bytes leave 22 after an 18-byte header, while 9 x 9 pixels of 24 bits
// need 243.
std::vector<std::uint8_t> Sized(std::vector<std::uint8_t> head, std::size_t total) {
    head.resize(total, 0);
    return head;
}

TEST(ReadersBErrors, EachFailureHasItsKindAndFormatText) {
    // Good 4 x 2 files used as bases. The offsets patched below, such as 36 + 10 + 4 + 17 = 67 for
    // the PSP compression, hold only while the builders keep their layout.
    const auto psp = kestrine_test::Psp(4, 2, 24, 0, false);
    const auto rla = kestrine_test::Rla(4, 2, false, false, true);
    // Rows with nullopt are those where the bytes run out and the ReadError comes through as it
    // is; the PPM rows expect the same shortage as a GraphicError of kind UnexpectedEndOfFile. The
    // oversized rows claim far more than they carry: A0 86 01 00 is 100000 in little-endian order,
    // so that PSP asks for 10,000,000,000 pixels, and the CUT asks for 65535 x 65535. They must be
    // refused by size. In the SGI row table case 0x10, 0 means 4096 rows, whose table cannot fit
    // in 600 bytes.
    const std::vector<ErrorCase> cases = {
        {"PPM bad magic", rastrel::ReadPpm, Text("P7\n1 1\n255\n"), GraphicErrorKind::InvalidImage,
         "PBM, PGM or PPM"},
        {"PPM zero width", rastrel::ReadPpm, Text("P6 0 1 255\n"), GraphicErrorKind::InvalidImage,
         "PBM, PGM or PPM"},
        {"PPM header cut", rastrel::ReadPpm, Text("P2 3"), GraphicErrorKind::UnexpectedEndOfFile,
         "PPM"},
        {"PPM P3 samples cut", rastrel::ReadPpm, Text("P3 2 1 255 1 2 3 4 5"),
         GraphicErrorKind::UnexpectedEndOfFile, "PPM"},
        {"PPM P6 raster cut", rastrel::ReadPpm, Text("P6 2 2 255\nabcdefgh"),
         GraphicErrorKind::UnexpectedEndOfFile, "PPM"},
        {"PPM P1 comment to the end", rastrel::ReadPpm, Text("P1 2 1 1 # no more"),
         GraphicErrorKind::UnexpectedEndOfFile, "PPM"},
        {"PCX two 8-bit planes", rastrel::ReadPcx, PcxHeader(2, 8),
         GraphicErrorKind::InvalidColorFormat, "PCX"},
        {"PCX three 2-bit planes", rastrel::ReadPcx, PcxHeader(3, 2),
         GraphicErrorKind::InvalidColorFormat, "PCX"},
        {"PCX x-max below x-min", rastrel::ReadPcx, With(PcxHeader(1, 8), 4, {5, 0}),
         GraphicErrorKind::InvalidImage, "PCX"},
        {"PCX short header", rastrel::ReadPcx, {10, 5, 1, 8}, std::nullopt},
        {"SGI bad magic", rastrel::ReadSgi, Sized({1, 0xDB}, 600), GraphicErrorKind::InvalidImage,
         "sgi, bw or rgb(a)"},
        {"SGI storage 2", rastrel::ReadSgi, Sized({1, 0xDA, 2, 1, 0, 2, 0, 1, 0, 1, 0, 1}, 600),
         GraphicErrorKind::InvalidImage, "sgi, bw or rgb(a)"},
        {"SGI 3 bytes a channel", rastrel::ReadSgi,
         Sized({1, 0xDA, 0, 3, 0, 2, 0, 1, 0, 1, 0, 1}, 600), GraphicErrorKind::InvalidImage,
         "sgi, bw or rgb(a)"},
        {"SGI row table past the end", rastrel::ReadSgi,
         Sized({1, 0xDA, 1, 1, 0, 2, 0, 1, 0x10, 0, 0, 1}, 600), std::nullopt},
        {"PSD bad signature", rastrel::ReadPsd,
         With(PsdHeader(3, 8, 3, 0), 0, {'8', 'B', 'P', 'X'}), GraphicErrorKind::InvalidImage,
         "PSD or PDD"},
        {"PSD large document", rastrel::ReadPsd, With(PsdHeader(3, 8, 3, 0), 5, {2}),
         GraphicErrorKind::InvalidImage, "PSD or PDD"},
        {"PSD CMYK with three channels", rastrel::ReadPsd, PsdHeader(3, 8, 4, 0),
         GraphicErrorKind::InvalidColorFormat, "PSD or PDD"},
        {"PSD 32-bit channels", rastrel::ReadPsd, PsdHeader(3, 32, 3, 0),
         GraphicErrorKind::InvalidImage, "PSD or PDD"},
        {"PSD zip compression", rastrel::ReadPsd, PsdHeader(3, 8, 3, 2),
         GraphicErrorKind::UnsupportedFeature, "PSD or PDD"},
        {"PSP bad signature", rastrel::ReadPsp, With(psp, 0, {'X'}), GraphicErrorKind::InvalidImage,
         "PSP"},
        {"PSP major version 2", rastrel::ReadPsp, With(psp, 32, {2, 0}),
         GraphicErrorKind::InvalidImage, "PSP"},
        {"PSP 16-bit depth", rastrel::ReadPsp, With(psp, 36 + 10 + 4 + 17 + 2, {16, 0}),
         GraphicErrorKind::InvalidColorFormat, "PSP"},
        {"PSP JPEG compression", rastrel::ReadPsp, With(psp, 36 + 10 + 4 + 17, {3, 0}),
         GraphicErrorKind::UnsupportedFeature, "PSP"},
        {"PSP stored length below the channel", rastrel::ReadPsp,
         kestrine_test::Psp(4, 2, 24, 0, false, 5, false, -1), GraphicErrorKind::InvalidImage,
         "PSP"},
        {"PSP too large", rastrel::ReadPsp,
         With(With(psp, 36 + 10 + 4, {0xA0, 0x86, 1, 0, 0xA0, 0x86, 1, 0}), psp.size() - 1, {}),
         GraphicErrorKind::InvalidImage, "PSP"},
        {"Autodesk bad magic", rastrel::ReadAutodesk, Sized({0x18, 0x91, 2, 0, 2, 0}, 900),
         GraphicErrorKind::InvalidImage, "Autodesk"},
        {"Autodesk rows cut", rastrel::ReadAutodesk, Sized({0x19, 0x91, 40, 0, 40, 0}, 900),
         std::nullopt},
        {"RLA colour space sampled", rastrel::ReadRla,
         kestrine_test::Rla(4, 2, false, false, true, "sampled"), GraphicErrorKind::InvalidImage,
         "RLA"},
        {"RLA one colour channel", rastrel::ReadRla, With(rla, 20, {0, 1}),
         GraphicErrorKind::InvalidColorFormat, "RLA"},
        {"RLA scan-line offset past the end", rastrel::ReadRla, With(rla, 740, {0x7F, 0, 0, 0}),
         std::nullopt},
        {"Targa image type 32", rastrel::ReadTarga,
         Sized({0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0}, 40),
         GraphicErrorKind::InvalidColorFormat, "Targa"},
        {"Targa 12-bit pixels", rastrel::ReadTarga,
         Sized({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 12, 0}, 40),
         GraphicErrorKind::InvalidColorFormat, "Targa"},
        {"Targa pixels cut", rastrel::ReadTarga,
         Sized({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0, 24, 0}, 40), std::nullopt},
        {"CUT beyond the pixel limit", rastrel::ReadCut, Sized({0xFF, 0xFF, 0xFF, 0xFF}, 200000),
         GraphicErrorKind::InvalidImage, "CUT"},
        {"CUT row cut", rastrel::ReadCut, {2, 0, 1, 0, 0, 0, 3, 0, 0x82}, std::nullopt},
        // A zero side in the header is damage, not an empty picture.
        {"PSD zero width", rastrel::ReadPsd, With(PsdHeader(3, 8, 3, 0), 18, {0, 0, 0, 0}),
         GraphicErrorKind::InvalidImage, "PSD or PDD"},
        {"PSD zero height", rastrel::ReadPsd, With(PsdHeader(3, 8, 3, 0), 14, {0, 0, 0, 0}),
         GraphicErrorKind::InvalidImage, "PSD or PDD"},
        {"SGI zero width", rastrel::ReadSgi, Sized({1, 0xDA, 0, 1, 0, 2, 0, 0, 0, 1, 0, 1}, 600),
         GraphicErrorKind::InvalidImage, "sgi, bw or rgb(a)"},
        {"SGI zero height", rastrel::ReadSgi, Sized({1, 0xDA, 1, 1, 0, 2, 0, 1, 0, 0, 0, 1}, 600),
         GraphicErrorKind::InvalidImage, "sgi, bw or rgb(a)"},
        {"PSP zero width", rastrel::ReadPsp, kestrine_test::Psp(0, 2, 24, 0, false),
         GraphicErrorKind::InvalidImage, "PSP"},
        {"PSP zero height", rastrel::ReadPsp, kestrine_test::Psp(4, 0, 24, 0, false),
         GraphicErrorKind::InvalidImage, "PSP"},
        {"Autodesk zero width", rastrel::ReadAutodesk, Sized({0x19, 0x91, 0, 0, 2, 0}, 900),
         GraphicErrorKind::InvalidImage, "Autodesk"},
        {"CUT zero height", rastrel::ReadCut, Sized({2, 0, 0, 0}, 40),
         GraphicErrorKind::InvalidImage, "CUT"},
        {"Targa zero width", rastrel::ReadTarga,
         Sized({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 24, 0}, 40),
         GraphicErrorKind::InvalidImage, "Targa"},
        {"Photo CD without the Base image", rastrel::ReadPcd,
         With(std::vector<std::uint8_t>(8192), 2048, {'P', 'C', 'D'}), std::nullopt},
    };
    // A wrong outcome is recorded and the loop goes on, so one run can report several rows. An
    // exception of a third type is not caught here and ends the test.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const Bitmap bmp = c.read({c.data, "/nonexistent/x"});
            ADD_FAILURE() << "have a " << bmp.width() << "x" << bmp.height()
                          << " picture, want an error";
        } catch (const rastrel::GraphicError& e) {
            // Has to be an ASSERT because the next check dereferences the optional. It returns
            // from the whole test, so later rows are not run.
            ASSERT_TRUE(c.kind.has_value())
                << "have GraphicError \"" << e.what() << "\", want ReadError";
            EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(*c.kind)) << e.what();
            EXPECT_EQ(e.formatText(), c.format);
        } catch (const rastrel::ReadError& e) {
            EXPECT_FALSE(c.kind.has_value()) << "have ReadError, want GraphicError";
        }
    }
}

// Every prefix of a good file gives an error of the library or a picture, never a
// crash or a foreign exception (run under the sanitizers in CI).
TEST(ReadersBErrors, TruncationSweep) {
    struct Case {
        const char* name;
        Reader read;
        std::vector<std::uint8_t> data;
        bool mostlyFail = true;  // false where a prefix may be a good file of its own
    };
    const std::vector<Case> cases = {
        {"targa/cmap_rle.tga", rastrel::ReadTarga, Fixture("targa/cmap_rle.tga")},
        {"targa/rgba32_rle.tga", rastrel::ReadTarga, Fixture("targa/rgba32_rle.tga")},
        // Without its palette an 8-bit PCX is grey, so most prefixes are good files.
        {"pcx/pal8.pcx", rastrel::ReadPcx, Fixture("pcx/pal8.pcx"), false},
        {"pcx/pal4_planes4.pcx", rastrel::ReadPcx, Fixture("pcx/pal4_planes4.pcx")},
        {"ppm/p3.ppm", rastrel::ReadPpm, Fixture("ppm/p3.ppm")},
        {"ppm/p4.pbm", rastrel::ReadPpm, Fixture("ppm/p4.pbm")},
        {"sgi/rgb_rle.rgb", rastrel::ReadSgi, Fixture("sgi/rgb_rle.rgb")},
        {"psd/rgb16_rle.psd", rastrel::ReadPsd, Fixture("psd/rgb16_rle.psd")},
        {"psp LZ77", rastrel::ReadPsp, kestrine_test::Psp(5, 3, 24, 2, true)},
        {"psp sample", rastrel::ReadPsp, Fixture("samples/document.psp")},
        {"targa sample", rastrel::ReadTarga, Fixture("samples/la.tga")},
        {"psp RLE palette", rastrel::ReadPsp, kestrine_test::Psp(5, 3, 8, 1, false, 3)},
        {"cut", rastrel::ReadCut, kestrine_test::HaloCut(9, 3)},
        {"cel", rastrel::ReadAutodesk, kestrine_test::AutodeskCel(4, 3)},
        {"rla", rastrel::ReadRla, kestrine_test::Rla(6, 3, true, true, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The uncut file must read first, outside the try. Otherwise a broken fixture would pass
        // the sweep by failing at every length.
        const Bitmap whole = c.read({c.data, ""});
        EXPECT_FALSE(whole.empty());
        std::size_t failures = 0;
        // Runs from no bytes at all to one byte short of the whole. The work grows with the square
        // of the file size (1000 bytes mean 499,500 copied), so keep the files small.
        for (std::size_t n = 0; n < c.data.size(); ++n) {
            // A vector of its own, not a view into the whole file: a read past the cut then leaves
            // the buffer, where a sanitizer can notice it, instead of finding the real bytes.
            const std::vector<std::uint8_t> prefix(c.data.begin(),
                                                   c.data.begin() + static_cast<std::ptrdiff_t>(n));
            try {
                // The picture is dropped, since a prefix that still reads is allowed. Exceptions
                // outside rastrel::Error are left uncaught so that they fail the test.
                c.read({prefix, ""});
            } catch (const rastrel::Error&) {
                ++failures;
            }
        }
        // Needs more than half: a file of 100 bytes has 100 prefixes, of which at least 51 must
        // fail.
        if (c.mostlyFail) {
            EXPECT_GT(failures, c.data.size() / 2) << "most prefixes are broken files";
        }
    }
}

}  // namespace
