// Readers of formats no tool here writes, against files built from their public
// descriptions (built.cpp says what each file holds).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "built.h"
#include "core/errors.h"
#include "readers/readers.h"

namespace {

using kestrine_test::Rgb;
using rastrel::Bitmap;
using rastrel::PixelFormat;
using rastrel::ReadSource;

// int{} makes the stream print numbers; the 8-bit components would otherwise come out as
// characters.
std::string Describe(const rastrel::PaletteEntry& p) {
    std::ostringstream s;
    s << "rgba(" << int{p.red} << "," << int{p.green} << "," << int{p.blue} << "," << int{p.alpha}
      << ")";
    return s.str();
}

// Empty when every pixel is as `want` says, else the first difference.
std::string CheckPixels(const Bitmap& bmp, unsigned w, unsigned h,
                        const std::function<rastrel::PaletteEntry(unsigned, unsigned)>& want) {
    std::ostringstream out;
    // The size is compared first, so the loops ask PixelAt only for pixels inside the bitmap.
    // Returning text lets a caller compare with "" and have the first difference printed in the
    // failure message.
    if (bmp.width() != w || bmp.height() != h) {
        out << "size: have " << bmp.width() << "x" << bmp.height() << ", want " << w << "x" << h;
        return out.str();
    }
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const auto have = rastrel::PixelAt(bmp, x, y), expect = want(x, y);
            if (!(have == expect)) {
                out << "pixel (" << x << "," << y << "): have " << Describe(have) << ", want "
                    << Describe(expect);
                return out.str();
            }
        }
    }
    return {};
}

// PaletteEntry is initialised as blue, green, red, alpha. The expected values written out in the
// tests below follow the same order.
rastrel::PaletteEntry Opaque(Rgb c) {
    return {c.b, c.g, c.r, 255};
}

// Owns a fresh directory for one test and deletes it with all its files at the end of the scope,
// so paths from Write are good only while the object lives.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/readers_b_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::string p = path_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p;
    }

  private:
    std::string path_;
};

TEST(ReadersBBuilt, DrHaloTakesItsPaletteFromTheCompanionFileOrShowsGrey) {
    // 100 entries cross the first 512-byte block of the .pal, so the reader must skip
    // the partial triple there; index 130 lies beyond them and keeps its grey level.
    TempDir dir;
    // All five cases hand the reader these same bytes. Only the path differs, and with it the
    // companion file found beside the picture.
    const auto cut = kestrine_test::HaloCut(9, 3);
    const std::string withPal = dir.Write("picture.cut", cut);
    dir.Write("picture.pal", kestrine_test::HaloPal(100));
    const std::string withUpperPal = dir.Write("upper.cut", cut);
    dir.Write("upper.PAL", kestrine_test::HaloPal(100));
    const std::string alone = dir.Write("alone.cut", cut);
    // A palette cut short, or of another program, is no reason to lose the picture.
    const std::string cutShort = dir.Write("short.cut", cut);
    // 200 bytes keep the 40-byte header and 26 whole colours of the 100 announced. The expected
    // picture is entirely grey, not coloured for the indexes that survived.
    auto shortPal = kestrine_test::HaloPal(100);
    shortPal.resize(200);
    dir.Write("short.pal", shortPal);
    const std::string otherKind = dir.Write("other.cut", cut);
    // A text palette does not start with "AH" as HaloPal's does. Its colours all read 1 2 3, so
    // using them by mistake would show at once.
    std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i) jasc += "1 2 3\r\n";
    dir.Write("other.pal", std::vector<std::uint8_t>(jasc.begin(), jasc.end()));

    // Blue comes first and wraps: index 90 gives blue 270 - 256 = 14, green 165 and red 90. Index
    // 130, at the start of row 1, stays at 130 in all three.
    auto coloured = [](unsigned x, unsigned y) -> rastrel::PaletteEntry {
        const unsigned i = kestrine_test::HaloIndex(x, y);
        if (i >= 100) {
            return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                    static_cast<std::uint8_t>(i), 255};
        }
        return {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                static_cast<std::uint8_t>(i), 255};
    };
    auto grey = [](unsigned x, unsigned y) -> rastrel::PaletteEntry {
        const auto i = kestrine_test::HaloIndex(x, y);
        return {i, i, i, 255};
    };
    struct Case {
        std::string path;
        std::function<rastrel::PaletteEntry(unsigned, unsigned)> want;
    };
    for (const Case& c : {Case{withPal, coloured}, Case{withUpperPal, coloured}, Case{alone, grey},
                          Case{cutShort, grey}, Case{otherKind, grey}}) {
        SCOPED_TRACE(c.path);
        const Bitmap bmp = rastrel::ReadCut({cut, c.path});
        EXPECT_EQ(bmp.format(), PixelFormat::Indexed8);
        EXPECT_EQ(CheckPixels(bmp, 9, 3, c.want), "");
    }
}

TEST(ReadersBBuilt, AutodeskPaletteIsScaledFromSixBits) {
    const auto cel = kestrine_test::AutodeskCel(7, 4);
    const Bitmap bmp = rastrel::ReadAutodesk({cel, "a.cel"});
    EXPECT_EQ(CheckPixels(bmp, 7, 4,
                          [](unsigned x, unsigned y) -> rastrel::PaletteEntry {
                              // Six-bit values are multiplied by 4, so the brightest level is 252
                              // and not 255. Index 90 is stored as 26, 37, 22 and must read as red
                              // 104, green 148, blue 88.
                              const unsigned i = kestrine_test::HaloIndex(x, y);
                              return {static_cast<std::uint8_t>((i / 4) % 64 * 4),
                                      static_cast<std::uint8_t>((63 - i % 64) * 4),
                                      static_cast<std::uint8_t>(i % 64 * 4), 255};
                          }),
              "");
}

TEST(ReadersBBuilt, WavefrontRlaVariants) {
    struct Case {
        const char* name;
        bool matte, wide, bottomUp;
    };
    for (const Case& c :
         {Case{"rgb bottom-up", false, false, true}, Case{"rgb top-down", false, false, false},
          Case{"rgb with matte", true, false, true}, Case{"16-bit with matte", true, true, true}}) {
        SCOPED_TRACE(c.name);
        // Green falls by 60 from row to row, so a picture with its lines in the wrong order fails
        // the comparison. Row 0 also has green 255 from x = 3 on, which brings the 65280 sample
        // into the 16-bit case.
        const auto file = kestrine_test::Rla(6, 3, c.matte, c.wide, c.bottomUp);
        const Bitmap bmp = rastrel::ReadRla({file, "a.rla"});
        EXPECT_EQ(bmp.format(), c.matte ? PixelFormat::Bgra32 : PixelFormat::Bgr24);
        EXPECT_EQ(CheckPixels(bmp, 6, 3,
                              [&](unsigned x, unsigned y) {
                                  auto p = Opaque(kestrine_test::PatternPixel(x, y));
                                  if (c.wide) {  // 65280 became 254, every v * 257 stays v
                                      // Dividing 65280 by 257 gives 254 with a remainder of 2,
                                      // whereas keeping just the high byte would give 255. The
                                      // adjustment thus pins down which conversion the reader
                                      // uses.
                                      for (std::uint8_t* s : {&p.red, &p.green, &p.blue}) {
                                          if (*s == 255) *s = 254;
                                      }
                                  }
                                  // The alpha steps by 40 per column, from 0 to 200 across the six
                                  // pixels. It is not widened to 255 anywhere, so it needs no
                                  // adjustment in the 16-bit case.
                                  if (c.matte) p.alpha = static_cast<std::uint8_t>(x * 40);
                                  return p;
                              }),
                  "");
    }
}

TEST(ReadersBBuilt, PaintShopProVariants) {
    struct Case {
        const char* name;
        unsigned depth, compression;
        bool transparency;
        unsigned major;
        bool padded = false;
        int extraLength = 0;
    };
    // The stored uncompressed length only bounds a channel: real files store a
    // larger figure there (a padded or an all-channels size).
    for (const Case& c :
         {Case{"24-bit raw", 24, 0, false, 5}, Case{"24-bit RLE", 24, 1, false, 5},
          Case{"24-bit LZ77", 24, 2, false, 5}, Case{"24-bit with transparency", 24, 2, true, 5},
          Case{"8-bit palette RLE", 8, 1, false, 5}, Case{"version 3 blocks", 24, 1, false, 3},
          Case{"version 3 palette", 8, 0, false, 3},
          Case{"raw, all-channels length", 24, 0, false, 5, false, 88},
          Case{"LZ77, larger length", 24, 2, true, 5, false, 1000},
          Case{"RLE rows padded to 4 bytes", 8, 1, false, 5, true, 7},
          Case{"raw rows padded to 4 bytes", 24, 0, false, 5, true}}) {
        SCOPED_TRACE(c.name);
        // Width 11 is not a multiple of 4, so padded rows really differ: 12 bytes instead of 11. A
        // plain channel has 11 * 4 = 44 bytes; adding 88 gives 132, the size of three channels
        // together, and adding 1000 gives 1044.
        const auto file = kestrine_test::Psp(11, 4, c.depth, c.compression, c.transparency, c.major,
                                             c.padded, c.extraLength);
        Bitmap bmp;
        // An exception is turned into a failure under the name of its case, and the loop goes on
        // with the remaining variants. bmp is declared outside so that the checks after the block
        // can use it.
        try {
            bmp = rastrel::ReadPsp({file, "a.psp"});
        } catch (const rastrel::Error& e) {
            ADD_FAILURE() << "have error \"" << e.what() << "\", want a picture";
            continue;
        }
        EXPECT_EQ(bmp.format(), c.depth == 8     ? PixelFormat::Indexed8
                                : c.transparency ? PixelFormat::Bgra32
                                                 : PixelFormat::Bgr24);
        EXPECT_EQ(CheckPixels(bmp, 11, 4,
                              [&](unsigned x, unsigned y) {
                                  // An 8-bit file stores indexes, so the expected colour comes
                                  // from the palette that Psp wrote and not from PatternPixel.
                                  if (c.depth == 8)
                                      return Opaque(kestrine_test::kPspPalette[(x + y) % 4]);
                                  auto p = Opaque(kestrine_test::PatternPixel(x, y));
                                  if (c.transparency) p.alpha = static_cast<std::uint8_t>(x * 40);
                                  return p;
                              }),
                  "");
    }
}

TEST(ReadersBBuilt, PhotoshopIndexedUsesThePlanarColourTable) {
    const auto file = kestrine_test::PsdIndexed(5, 3);
    const Bitmap bmp = rastrel::ReadPsd({file, "a.psd"});
    EXPECT_EQ(bmp.format(), PixelFormat::Indexed8);
    EXPECT_EQ(CheckPixels(bmp, 5, 3,
                          [](unsigned x, unsigned y) -> rastrel::PaletteEntry {
                              const unsigned i = (x + 2 * y) % 3;
                              // Blue is the first component here, so it is index 2 that sets it
                              // and index 0 that sets red, the third.
                              return {static_cast<std::uint8_t>(i == 2 ? 255 : 0),
                                      static_cast<std::uint8_t>(i == 1 ? 255 : 0),
                                      static_cast<std::uint8_t>(i == 0 ? 255 : 0), 255};
                          }),
              "");
}

// 15- and 16-bit pixels and colour-map entries are 5-5-5; the top bit is dropped.
TEST(ReadersBBuilt, Targa16BitPixelsAndMapEntries) {
    kestrine_test::Bytes direct;
    // An 18-byte header for uncompressed true colour, 2 x 1 pixels of 16 bits, without a colour
    // map. The descriptor 0x20 puts the first row at the top.
    direct.u8(0).u8(0).u8(2).le16(0).le16(0).u8(0).le16(0).le16(0).le16(2).le16(1).u8(16).u8(0x20);
    direct.le16(0xFC00).le16(0x001F);  // red with the top bit set, blue
    const Bitmap a = rastrel::ReadTarga({direct.v, ""});
    EXPECT_EQ(a.format(), PixelFormat::Rgb555);
    // Pixels are stored low byte first, so byte 1 is the high half of the first pixel: 0xFC00
    // without its top bit is 0x7C00.
    EXPECT_EQ(a.row(0)[1], 0x7C);
    EXPECT_EQ(CheckPixels(a, 2, 1,
                          [](unsigned x, unsigned) -> rastrel::PaletteEntry {
                              // A full 5-bit component of a direct pixel reads as 255. The map
                              // entries further down are shifted instead, 31 * 8 = 248, so the two
                              // expectations differ on purpose.
                              return x == 0 ? rastrel::PaletteEntry{0, 0, 255, 255}
                                            : rastrel::PaletteEntry{255, 0, 0, 255};
                          }),
              "");

    kestrine_test::Bytes mapped;  // a map of two 16-bit entries starting at index 5
    mapped.u8(0).u8(1).u8(1).le16(5).le16(2).u8(16).le16(0).le16(0).le16(2).le16(1).u8(8).u8(0x20);
    // Pixel values 5 and 6 select the first and second stored entry, because the map starts at 5.
    // Without subtracting that start, both would point past the two entries.
    mapped.le16(0x03E0).le16(0x7FFF).u8(5).u8(6);
    const Bitmap b = rastrel::ReadTarga({mapped.v, ""});
    EXPECT_EQ(CheckPixels(b, 2, 1,
                          [](unsigned x, unsigned) -> rastrel::PaletteEntry {
                              return x == 0 ? rastrel::PaletteEntry{0, 248, 0, 255}
                                            : rastrel::PaletteEntry{248, 248, 248, 255};
                          }),
              "");
}

class PhotoCdTest : public ::testing::Test {
  protected:
    // Both chroma planes have half the width and half the height of luma, hence the division by 4.
    // Each test gets a new fixture object, so it may overwrite the planes without affecting
    // another.
    static constexpr unsigned kW = 768, kH = 512;
    std::vector<std::uint8_t> luma = std::vector<std::uint8_t>(std::size_t{kW} * kH),
                              c1 = std::vector<std::uint8_t>(kW * kH / 4, 156),
                              c2 = std::vector<std::uint8_t>(kW * kH / 4, 137);
};

// Each rotation turns the upright picture; 1 and 3 swap width and height.
TEST_F(PhotoCdTest, RotationTurnsTheBaseImage) {
    // Brightness grows by 1 every 4 pixels across and every 3 rows down, wrapping past 255. The
    // unequal steps make a picture with swapped axes differ from the right one.
    for (unsigned i = 0; i < luma.size(); ++i) {
        luma[i] = static_cast<std::uint8_t>((i % kW) / 4 + (i / kW) / 3);
    }
    // The turned pictures are compared with the reader's own upright result, so the colour
    // conversion cancels out and only the geometry is tested.
    const Bitmap upright = rastrel::ReadPcd({kestrine_test::PhotoCd(0, luma, c1, c2), ""});
    ASSERT_EQ(upright.width(), kW);
    ASSERT_EQ(upright.height(), kH);
    struct Case {
        unsigned rotation, w, h;
        // Maps a pixel of the turned picture back to the upright pixel it must show.
        std::function<std::pair<unsigned, unsigned>(unsigned, unsigned)> source;
    };
    const std::vector<Case> cases = {
        {1, kH, kW,
         [](unsigned x, unsigned y) {
             // A quarter turn counter-clockwise: (0, 0) shows the upright top right corner (767,
             // 0), and (0, 767) the top left one.
             return std::pair{kW - 1 - y, x};
         }},
        {2, kW, kH,
         [](unsigned x, unsigned y) {
             return std::pair{kW - 1 - x, kH - 1 - y};
         }},
        {3, kH, kW,
         [](unsigned x, unsigned y) {
             // A quarter turn clockwise: (0, 0) shows the upright bottom left corner (0, 511).
             return std::pair{y, kH - 1 - x};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const Bitmap turned =
            rastrel::ReadPcd({kestrine_test::PhotoCd(c.rotation, luma, c1, c2), ""});
        EXPECT_EQ(CheckPixels(turned, c.w, c.h,
                              [&](unsigned x, unsigned y) {
                                  const auto [sx, sy] = c.source(x, y);
                                  return rastrel::PixelAt(upright, sx, sy);
                              }),
                  "");
    }
}

// Chroma samples between two stored ones are (a + b + 1) / 2, between four
// (a + b + c + d + 2) / 4: each lands on a value stored elsewhere on row 0, so the
// converted colours must match those pixels.
TEST_F(PhotoCdTest, ChromaIsEnlargedWithRoundedMeans) {
    const unsigned cw = kW / 2;
    // The sums are chosen to need rounding up: (160 + 171 + 1) / 2 = 166 between columns, (160 +
    // 181 + 1) / 2 = 171 between rows, and (160 + 171 + 181 + 190 + 2) / 4 = 176 in the middle.
    // Plain truncation would give 165, 170 and 175.
    const std::uint8_t stored[2][4] = {{160, 171, 166, 176}, {181, 190, 156, 156}};
    for (unsigned j = 0; j < 2; ++j) {
        for (unsigned i = 0; i < 4; ++i) c1[j * cw + i] = stored[j][i];
    }
    // luma stays 0 and c2 constant, so colours can differ only through c1. The last argument
    // places the signature at the start of the file.
    const Bitmap bmp = rastrel::ReadPcd({kestrine_test::PhotoCd(0, luma, c1, c2, true), ""});
    struct Case {
        unsigned x, y, sameAsX;  // sameAsX on row 0 holds the expected chroma as stored
    };
    // Stored column i appears unchanged at x = 2 * i on row 0, so 166 is found at x = 4, 171 at x
    // = 2 and 176 at x = 6.
    for (const Case& c : {Case{1, 0, 4}, Case{0, 1, 2}, Case{1, 1, 6}}) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << "," << c.y << ")");
        EXPECT_EQ(Describe(rastrel::PixelAt(bmp, c.x, c.y)),
                  Describe(rastrel::PixelAt(bmp, c.sameAsX, 0)));
    }
    // Guards the comparisons above: if the conversion turned 160 and 171 into one colour, equal
    // pixels would prove little.
    EXPECT_NE(Describe(rastrel::PixelAt(bmp, 0, 0)), Describe(rastrel::PixelAt(bmp, 2, 0)));
}

// Files that leave the picture empty instead of failing.
TEST(ReadersBBuilt, EmptyPictureCases) {
    std::vector<std::uint8_t> pcx(200, 0);
    pcx[0] = 11;
    std::vector<std::uint8_t> pcd(4096, 0);  // neither "PCD_OPA" nor "PCD" at 2048
    const auto xyz = kestrine_test::Rla(4, 2, false, false, true, "xyz");
    std::vector<std::uint8_t> tga(18, 0);  // image type 0: no image data
    struct Case {
        const char* name;
        Bitmap (*read)(const ReadSource&);
        std::vector<std::uint8_t> data;
    };
    for (const Case& c : {Case{"PCX first byte 11", rastrel::ReadPcx, pcx},
                          Case{"Photo CD without signature", rastrel::ReadPcd, pcd},
                          Case{"RLA colour space xyz", rastrel::ReadRla, xyz},
                          Case{"Targa without image data", rastrel::ReadTarga, tga}}) {
        SCOPED_TRACE(c.name);
        const Bitmap bmp = c.read({c.data, ""});
        EXPECT_TRUE(bmp.empty());
        EXPECT_EQ(bmp.width(), 0u);
    }
}

}  // namespace
