#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fstream>

#include "api/load.h"
#include "core/byte_reader.h"
#include "core/errors.h"
#include "fixture_util.h"
#include "readers/readers.h"

namespace rastrel {
namespace {

using test::CompareToReference;
using test::FixtureBytes;
using test::FixturePath;
using test::LoadNetpbm;

Bitmap ReadPngFile(const std::string& name) {
    const auto bytes = FixtureBytes("png/" + name);
    return ReadPng({bytes, name});
}

TEST(PngReader, FixturesMatchIndependentDecoder) {
    struct Case {
        const char* name;
        PixelFormat format;
    };
    const Case cases[] = {
        {"grey1", PixelFormat::Indexed1},
        {"grey2", PixelFormat::Indexed4},
        {"grey2_interlaced", PixelFormat::Indexed4},
        {"grey4", PixelFormat::Indexed4},
        {"grey8", PixelFormat::Indexed8},
        {"grey16", PixelFormat::Indexed8},
        {"grey16_interlaced", PixelFormat::Indexed8},
        {"greyalpha8", PixelFormat::Indexed8},
        {"greyalpha16", PixelFormat::Indexed8},
        {"palette1", PixelFormat::Indexed1},
        {"palette2", PixelFormat::Indexed4},
        {"palette2_interlaced", PixelFormat::Indexed4},
        {"palette4", PixelFormat::Indexed4},
        {"palette8", PixelFormat::Indexed8},
        {"rgb8_nofilter", PixelFormat::Bgr24},
        {"rgb8_sub", PixelFormat::Bgr24},
        {"rgb8_up", PixelFormat::Bgr24},
        {"rgb8_avg", PixelFormat::Bgr24},
        {"rgb8_paeth", PixelFormat::Bgr24},
        {"rgb8_interlaced", PixelFormat::Bgr24},
        {"rgb8_bkgd_trns", PixelFormat::Bgr24},
        {"rgb8_gamma45455", PixelFormat::Bgr24},
        {"rgb16", PixelFormat::Bgr24},
        {"rgba8", PixelFormat::Bgra32},
        {"rgba16", PixelFormat::Bgra32},
        {"rgba16_interlaced", PixelFormat::Bgra32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bmp = ReadPngFile(std::string(c.name) + ".png");
        EXPECT_EQ(bmp.format(), c.format);
        const auto ref = LoadNetpbm(FixturePath(std::string("png/") + c.name + ".pam"));
        EXPECT_EQ(CompareToReference(bmp, ref), "");
    }
}

TEST(PngReader, GammaAndSixteenBitReduction) {
    const Bitmap g1 = ReadPngFile("grey128_gamma100000.png");
    EXPECT_EQ(PixelAt(g1, 0, 0), (PaletteEntry{186, 186, 186, 255}));
    const Bitmap g2 = ReadPngFile("grey128_gamma45455.png");
    EXPECT_EQ(PixelAt(g2, 0, 0), (PaletteEntry{128, 128, 128, 255}));

    const Bitmap v = ReadPngFile("grey16_values.png");
    const int expected[] = {254, 128, 255, 0, 1, 0};
    ASSERT_EQ(v.width(), 6u);
    for (std::uint32_t x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(v, x, 0).red, expected[x]) << x;
}

// ---- files built byte by byte for the error table ----

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data, bool badCrc = false) {
    test::PutU32be(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> td(type, type + 4);
    td.insert(td.end(), data.begin(), data.end());
    out.insert(out.end(), td.begin(), td.end());
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, td.data(), static_cast<uInt>(td.size())));
    if (badCrc) crc ^= 1;
    test::PutU32be(out, crc);
}

std::vector<std::uint8_t> Ihdr(std::uint32_t w, std::uint32_t h, int depth, int type,
                               int compression = 0) {
    std::vector<std::uint8_t> d;
    test::PutU32be(d, w);
    test::PutU32be(d, h);
    d.push_back(static_cast<std::uint8_t>(depth));
    d.push_back(static_cast<std::uint8_t>(type));
    d.push_back(static_cast<std::uint8_t>(compression));
    d.push_back(0);
    d.push_back(0);
    return d;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> out(n);
    compress(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(n);
    return out;
}

// Two filtered rows of a 2 x 2 grey picture.
std::vector<std::uint8_t> TwoRows() {
    static const std::uint8_t rows[] = {0, 10, 20, 0, 30, 40};
    return {std::begin(rows), std::end(rows)};
}

struct PngParts {
    std::vector<std::uint8_t> ihdr = Ihdr(2, 2, 8, 0);
    std::vector<std::uint8_t> raw = TwoRows();
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> before;  // chunks before IDAT
    bool badIhdrCrc = false;
    bool skipSignature = false;
    bool ihdrFirst = true;
    std::optional<std::vector<std::uint8_t>> idat;  // replaces the deflated raw rows
    bool badIdatCrc = false;
    std::size_t splitFromEnd = 0;  // a second IDAT chunk holds the stream's last bytes
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> after;  // chunks after IDAT
};

std::vector<std::uint8_t> BuildPng(const PngParts& p) {
    std::vector<std::uint8_t> out;
    if (!p.skipSignature) {
        out = {137, 80, 78, 71, 13, 10, 26, 10};
    } else {
        out = {137, 'J', 'P', 'G', 13, 10, 26, 10};
    }
    if (!p.ihdrFirst) PutChunk(out, "tEXt", {'a', 0, 'b'});
    PutChunk(out, "IHDR", p.ihdr, p.badIhdrCrc);
    for (const auto& [type, data] : p.before) PutChunk(out, type.c_str(), data);
    std::vector<std::uint8_t> stream = p.idat ? *p.idat : Deflate(p.raw);
    if (p.splitFromEnd != 0) {
        const auto at = stream.end() - static_cast<std::ptrdiff_t>(p.splitFromEnd);
        PutChunk(out, "IDAT", {stream.begin(), at});
        stream.erase(stream.begin(), at);
    }
    PutChunk(out, "IDAT", stream, p.badIdatCrc);
    for (const auto& [type, data] : p.after) PutChunk(out, type.c_str(), data);
    PutChunk(out, "IEND", {});
    return out;
}

std::string WriteTemp(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    std::string path = testing::TempDir() + "png_test_" + std::to_string(getpid()) + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The same bytes read in pieces from a file, as pictures are loaded.
Bitmap ReadPngThroughFile(const std::vector<std::uint8_t>& bytes) {
    const std::string path = WriteTemp(bytes, ".png");
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    const PictureFile file(path);
    return ReadPng(file, path);
}

TEST(PngReader, ErrorTable) {
    enum Outcome { Decodes, FileEnd };
    struct Case {
        const char* name;
        PngParts parts;
        std::optional<GraphicErrorKind> kind;  // nullopt: see outcome
        Outcome outcome = Decodes;
    };
    auto with = [](auto f) {
        PngParts p;
        f(p);
        return p;
    };
    std::vector<std::uint8_t> corrupt = Deflate(TwoRows());
    corrupt[2] ^= 0xFF;
    corrupt[3] ^= 0x55;
    const Case cases[] = {
        {"plain", {}, std::nullopt},
        {"not a PNG signature", with([](PngParts& p) { p.skipSignature = true; }),
         GraphicErrorKind::InvalidImage},
        {"IHDR not first", with([](PngParts& p) { p.ihdrFirst = false; }),
         GraphicErrorKind::InvalidImage},
        {"zero width", with([](PngParts& p) { p.ihdr = Ihdr(0, 2, 8, 0); }),
         GraphicErrorKind::InvalidImage},
        {"compression method 1", with([](PngParts& p) { p.ihdr = Ihdr(2, 2, 8, 0, 1); }),
         GraphicErrorKind::UnsupportedFeature},
        {"RGB of 4 bits", with([](PngParts& p) { p.ihdr = Ihdr(2, 2, 4, 2); }),
         GraphicErrorKind::InvalidColorFormat},
        {"colour type 5", with([](PngParts& p) { p.ihdr = Ihdr(2, 2, 8, 5); }),
         GraphicErrorKind::InvalidColorFormat},
        {"palette of 16 bits", with([](PngParts& p) { p.ihdr = Ihdr(2, 2, 16, 3); }),
         GraphicErrorKind::InvalidColorFormat},
        {"IHDR CRC wrong", with([](PngParts& p) { p.badIhdrCrc = true; }),
         GraphicErrorKind::ChecksumError},
        {"deflate stream damaged", with([&](PngParts& p) { p.idat = corrupt; }),
         GraphicErrorKind::DecompressionError},
        {"rows missing", with([](PngParts& p) {
             p.raw = {0, 10, 20};
         }),
         GraphicErrorKind::DecompressionError},
        {"data after the last row", with([](PngParts& p) { p.raw = {0, 1, 2, 0, 3, 4, 0, 5, 6}; }),
         GraphicErrorKind::ExtraCompressedData},
        {"PLTE of 7 bytes", with([](PngParts& p) {
             p.ihdr = Ihdr(2, 2, 8, 3);
             p.before = {{"PLTE", {1, 2, 3, 4, 5, 6, 7}}};
         }),
         GraphicErrorKind::InvalidPalette},
        {"palette image without PLTE", with([](PngParts& p) { p.ihdr = Ihdr(2, 2, 8, 3); }),
         GraphicErrorKind::InvalidPalette},
        {"unknown critical chunk", with([](PngParts& p) {
             p.before = {{"ABCD", {1}}};
         }),
         GraphicErrorKind::UnknownCriticalChunk},
        {"IDAT CRC wrong", with([](PngParts& p) { p.badIdatCrc = true; }),
         GraphicErrorKind::ChecksumError},
        {"IDAT CRC wrong, its stream damaged too", with([&](PngParts& p) {
             p.idat = corrupt;
             p.badIdatCrc = true;
         }),
         GraphicErrorKind::ChecksumError},
        {"IDAT CRC wrong before an unknown critical chunk", with([](PngParts& p) {
             p.badIdatCrc = true;
             p.after = {{"ABCD", {1}}};
         }),
         GraphicErrorKind::ChecksumError},
        {"unknown critical chunk after the image data", with([](PngParts& p) {
             p.after = {{"ABCD", {1}}};
         }),
         GraphicErrorKind::UnknownCriticalChunk},
        {"unknown ancillary chunk", with([](PngParts& p) {
             p.before = {{"abCD", {1}}};
         }),
         std::nullopt},
        {"filter type 5", with([](PngParts& p) { p.raw = {5, 1, 2, 0, 3, 4}; }),
         GraphicErrorKind::InvalidImage},
    };
    for (const auto& c : cases) {
        const auto bytes = BuildPng(c.parts);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? " (file)" : " (memory)"));
            auto read = [&] {
                return fromFile ? ReadPngThroughFile(bytes) : ReadPng({bytes, "x.png"});
            };
            if (!c.kind) {
                Bitmap b;
                ASSERT_NO_THROW(b = read());
                EXPECT_EQ(b.width(), 2u);
                EXPECT_EQ(PixelAt(b, 1, 1).red, 40);
                continue;
            }
            try {
                read();
                ADD_FAILURE() << "decoded";
            } catch (const GraphicError& e) {
                EXPECT_EQ(e.kind(), *c.kind) << e.what();
                EXPECT_EQ(e.formatText(), "PNG");
            }
        }
    }
}

// Large pictures are inflated ahead on a thread of their own: the same pixels
// as with one thread, and the same errors where the data end early or run on.
TEST(PngReader, RowsInflatedAheadGiveTheSameResult) {
    const std::uint32_t w = 1500, h = 1000;  // 4.5 MB of rows
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(static_cast<std::uint8_t>(y % 5));  // every filter type
        for (std::uint32_t x = 0; x < w * 3; ++x)
            raw.push_back(static_cast<std::uint8_t>(x * 7 + y));
    }
    PngParts whole;
    whole.ihdr = Ihdr(w, h, 8, 2);
    whole.raw = raw;
    PngParts cut = whole;
    cut.raw.resize(raw.size() - w);
    PngParts longer = whole;
    longer.raw.push_back(0);
    // The check value at the stream's end, whole and wrong, split over two chunks.
    PngParts split = whole;
    split.splitFromEnd = 2;
    PngParts badCheck = split;
    badCheck.idat = Deflate(raw);
    badCheck.idat->back() ^= 1;
    auto decode = [](const PngParts& parts, const char* threads) -> std::string {
        setenv("RASTREL_THREADS", threads, 1);
        const auto bytes = BuildPng(parts);
        std::string result;
        try {
            const Bitmap b = ReadPng({bytes, "big.png"});
            result.assign(b.data(), b.data() + b.byteSize());
            // Read in pieces from a file, on the inflating thread: the same.
            const Bitmap f = ReadPngThroughFile(bytes);
            if (std::string(f.data(), f.data() + f.byteSize()) != result) result = "file differs";
        } catch (const GraphicError& e) {
            result = "error " + std::to_string(static_cast<int>(e.kind()));
        }
        unsetenv("RASTREL_THREADS");
        return result;
    };
    for (const PngParts* parts : {&whole, &cut, &longer, &split, &badCheck}) {
        const std::string alone = decode(*parts, "1"), ahead = decode(*parts, "4");
        EXPECT_EQ(alone.size(), ahead.size());
        EXPECT_TRUE(alone == ahead) << (alone.size() < 20 ? alone + " / " + ahead : "pixels");
    }
    EXPECT_EQ(decode(cut, "4"),
              "error " + std::to_string(static_cast<int>(GraphicErrorKind::DecompressionError)));
    EXPECT_EQ(decode(longer, "4"),
              "error " + std::to_string(static_cast<int>(GraphicErrorKind::ExtraCompressedData)));
    EXPECT_EQ(decode(split, "4"), decode(whole, "4"));
    EXPECT_EQ(decode(badCheck, "4"),
              "error " + std::to_string(static_cast<int>(GraphicErrorKind::DecompressionError)));
}

// A large file, read in many pieces, gives the pixels the bytes in memory give; cut while its rows
// are read, it ends the decoding with an error, neither a crash nor a picture.
TEST(PngReader, FileCutWhileReadFails) {
    const std::uint32_t w = 1400, h = 1100;  // 4.6 MB of image data
    PngParts parts;
    parts.ihdr = Ihdr(w, h, 8, 2);
    parts.raw.clear();
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; y < h; ++y) {
        parts.raw.push_back(0);
        for (std::uint32_t x = 0; x < w * 3; ++x) {
            noise = noise * 1103515245u + 12345u;  // barely compressible, as photos are
            parts.raw.push_back(static_cast<std::uint8_t>(noise >> 24));
        }
    }
    const auto bytes = BuildPng(parts);
    {
        const Bitmap fromFile = ReadPngThroughFile(bytes), inMemory = ReadPng({bytes, "big.png"});
        ASSERT_EQ(fromFile.byteSize(), inMemory.byteSize());
        EXPECT_TRUE(
            std::equal(fromFile.data(), fromFile.data() + fromFile.byteSize(), inMemory.data()));
    }
    const std::string path = WriteTemp(bytes, "_cut.png");
    struct Cutter final : RowConsumer {
        std::string path;
        off_t keep = 0;
        std::vector<std::uint8_t> row;
        std::vector<std::uint8_t*> rows;
        std::uint32_t written = 0;
        bool Begin(const RowLayout& layout) override {
            row.resize(std::size_t{layout.width} * 3);
            rows = {row.data()};
            return truncate(path.c_str(), keep) == 0;
        }
        std::span<std::uint8_t* const> Lend(std::uint32_t) override { return rows; }
        void Written(std::uint32_t count) override { written += count; }
    } cutter;
    cutter.path = path;
    cutter.keep = static_cast<off_t>(bytes.size() / 2);
    EXPECT_THROW(LoadPicture(path, &cutter), Error);
    EXPECT_LT(cutter.written, h);
    std::remove(path.c_str());
}

TEST(PngReader, TruncationSweepFailsCleanly) {
    for (const char* name : {"rgb8_interlaced.png", "palette2.png", "rgba16.png"}) {
        const auto bytes = FixtureBytes(std::string("png/") + name);
        const int decoded = test::TruncationSweep(bytes, 1, [](const std::vector<std::uint8_t>& b) {
            ReadPng({b, "t.png"});
        });
        // Only the prefixes that keep the whole image data (IEND may be cut) decode.
        EXPECT_LE(decoded, 12) << name;
    }
}

}  // namespace
}  // namespace rastrel

namespace rastrel {
namespace {

// Files the fuzzer found, each one row. huge_background_fill: a large
// declared picture whose background fill once took seconds pixel by pixel
// (the height is cut to a quarter of the finding's here).
TEST(PngReader, FuzzFindings) {
    struct Case {
        const char* name;
        GraphicErrorKind kind;
    };
    for (const Case& c : {Case{"huge_background_fill", GraphicErrorKind::DecompressionError}}) {
        SCOPED_TRACE(c.name);
        try {
            ReadPngFile(std::string("found/") + c.name + ".png");
            ADD_FAILURE() << "decoded";
        } catch (const GraphicError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

}  // namespace
}  // namespace rastrel
