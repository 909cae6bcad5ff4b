// The WebP, AVIF, HEIF and JPEG XL readers against each format's own decoder
// tool (dwebp, avifdec, heif-convert, djxl) on files its own encoder made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fixture_util.h"
#include "readers/codec_pixels.h"
#include "readers/readers.h"

namespace {

using rastrel::Bitmap;
using rastrel::PixelFormat;
using Reader = Bitmap (*)(const rastrel::ReadSource&, std::uint64_t);

struct Case {
    const char* file;
    Reader read;
    PixelFormat format;
    // Lossy files decode through the same library as the oracle and match
    // exactly; deep samples may differ by one where the oracle widened them to
    // 16 bits before the reduction to 8.
    int tolerance = 0;
    // Holds further frames: a prefix may hold the whole first one.
    bool animated = false;
};

const std::vector<Case>& Cases() {
    using rastrel::ReadAvif, rastrel::ReadHeif, rastrel::ReadJxl, rastrel::ReadWebp;
    constexpr auto rgb = PixelFormat::Bgr24, rgba = PixelFormat::Bgra32;
    static const std::vector<Case> cases = {
        {"webp/lossless.webp", ReadWebp, rgb},
        {"webp/lossless_alpha.webp", ReadWebp, rgba},
        {"webp/lossy.webp", ReadWebp, rgb},
        {"webp/lossy_alpha.webp", ReadWebp, rgba},
        {"webp/animated.webp", ReadWebp, rgb, 0, true},
        {"avif/lossless.avif", ReadAvif, rgb},
        {"avif/lossless_alpha.avif", ReadAvif, rgba},
        {"avif/lossy420.avif", ReadAvif, rgb},
        {"avif/lossy_alpha.avif", ReadAvif, rgba},
        {"avif/grey.avif", ReadAvif, rgb},
        {"avif/deep10.avif", ReadAvif, rgb, 1},
        {"avif/sequence.avif", ReadAvif, rgba, 0, true},
        {"avif/rotated_mirrored.avif", ReadAvif, rgb},
        {"avif/cropped_rotated.avif", ReadAvif, rgb},
        {"heif/lossy.heic", ReadHeif, rgb},
        {"heif/alpha.heic", ReadHeif, rgba},
        {"heif/lossless.heic", ReadHeif, rgb},
        {"heif/grey.heic", ReadHeif, rgb},
        {"heif/deep10.heic", ReadHeif, rgb},
        {"heif/rotated_mirrored.heif", ReadHeif, rgb},
        {"jxl/lossless.jxl", ReadJxl, rgb},
        {"jxl/lossless_alpha.jxl", ReadJxl, rgba},
        {"jxl/lossy.jxl", ReadJxl, rgb},
        {"jxl/lossy_alpha.jxl", ReadJxl, rgba},
        {"jxl/grey.jxl", ReadJxl, rgb},
        {"jxl/deep16.jxl", ReadJxl, rgb},
        {"jxl/from_jpeg.jxl", ReadJxl, rgb},
        {"jxl/animated.jxl", ReadJxl, rgba, 0, true},
    };
    return cases;
}

Bitmap Read(const Case& c, const std::vector<std::uint8_t>& bytes,
            std::uint64_t maxPixels = rastrel::kCodecMaxPixels) {
    return c.read({bytes, c.file}, maxPixels);
}

TEST(CodecReaders, MatchTheFormatsOwnDecoders) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.file);
        const Bitmap have = Read(c, rastrel::test::FixtureBytes(c.file));
        EXPECT_EQ(int(have.format()), int(c.format));
        const auto want =
            rastrel::test::LoadNetpbm(rastrel::test::FixturePath(std::string(c.file) + ".pam"));
        EXPECT_EQ(rastrel::test::CompareToReference(have, want, c.tolerance), "");
    }
}

// A cut file is an error, never a picture with a made-up rest; only a file
// whose first frame is complete before the cut may still show that frame.
TEST(CodecReaders, EveryPrefixFailsCleanly) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.file);
        const auto bytes = rastrel::test::FixtureBytes(c.file);
        const Bitmap whole = Read(c, bytes);
        const auto want =
            rastrel::test::LoadNetpbm(rastrel::test::FixturePath(std::string(c.file) + ".pam"));
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            try {
                const Bitmap part = Read(c, prefix);
                ASSERT_TRUE(c.animated) << "decoded when cut to " << n << " bytes";
                ASSERT_EQ(rastrel::test::CompareToReference(part, want, c.tolerance), "")
                    << "cut to " << n << " bytes";
            } catch (const rastrel::Error&) {
            }
        }
    }
}

// Takes a reader's rows into a picture of its own, at most three at a time,
// as the window resampler may lend them.
class CollectRows final : public rastrel::RowConsumer {
  public:
    bool Begin(const rastrel::RowLayout& layout) override {
        ++begun;
        picture = Bitmap(layout.width, layout.height, layout.format);
        return true;
    }
    std::span<std::uint8_t* const> Lend(std::uint32_t wanted) override {
        lent_.clear();
        const std::uint32_t left = picture.height() - next;
        if (wanted == 0 || left == 0) throw rastrel::ConvertError("rows asked beyond the picture");
        for (std::uint32_t i = 0; i < std::min({wanted, left, 3u}); ++i) {
            lent_.push_back(picture.row(next + i));
        }
        return lent_;
    }
    void Written(std::uint32_t count) override { next += count; }

    int begun = 0;
    Bitmap picture;
    std::uint32_t next = 0;

  private:
    std::vector<std::uint8_t*> lent_;
};

std::string SamePixels(const Bitmap& have, const Bitmap& want) {
    if (have.width() != want.width() || have.height() != want.height() ||
        have.format() != want.format()) {
        return "other size or format";
    }
    const std::size_t rowBytes =
        std::size_t{want.width()} * (want.format() == PixelFormat::Bgra32 ? 4 : 3);
    for (std::uint32_t y = 0; y < want.height(); ++y) {
        if (std::memcmp(have.row(y), want.row(y), rowBytes) != 0) {
            return "row " + std::to_string(y) + " differs";
        }
    }
    return "";
}

using RowsReader = Bitmap (*)(const rastrel::ReadSource&, std::uint64_t, rastrel::RowConsumer*);

struct RowsCase {
    const char* file;
    RowsReader read;
    bool byRows = true;  // false: decoded whole even when rows are asked for
};

const std::vector<RowsCase>& RowsCases() {
    using rastrel::ReadJxl, rastrel::ReadWebp;
    static const std::vector<RowsCase> cases = {
        {"webp/lossless.webp", ReadWebp},
        {"webp/lossless_alpha.webp", ReadWebp},
        {"webp/lossy.webp", ReadWebp},
        {"webp/lossy_alpha.webp", ReadWebp},
        {"webp/large_lossy_alpha.webp", ReadWebp},
        {"webp/large_lossless.webp", ReadWebp},
        {"webp/animated.webp", ReadWebp, false},
        {"jxl/lossless.jxl", ReadJxl},
        {"jxl/lossless_alpha.jxl", ReadJxl},
        {"jxl/lossy.jxl", ReadJxl},
        {"jxl/lossy_alpha.jxl", ReadJxl},
        {"jxl/grey.jxl", ReadJxl},
        {"jxl/deep16.jxl", ReadJxl},
        {"jxl/from_jpeg.jxl", ReadJxl},
        {"jxl/large_lossy_alpha.jxl", ReadJxl},
        {"jxl/large_lossless.jxl", ReadJxl},
        {"jxl/animated.jxl", ReadJxl, false},
    };
    return cases;
}

// Still WebP and JPEG XL pictures handed over by rows have the pixels of the
// whole decoding: the large WebP ones give their finished rows' pages back on
// the way, the large JPEG XL ones come in pieces from several threads. An
// animation is decoded whole.
TEST(CodecReaders, RowsMatchTheWholePicture) {
    for (const RowsCase& c : RowsCases()) {
        SCOPED_TRACE(c.file);
        const auto bytes = rastrel::test::FixtureBytes(c.file);
        const Bitmap whole = c.read({bytes, c.file}, rastrel::kCodecMaxPixels, nullptr);
        CollectRows rows;
        const Bitmap result = c.read({bytes, c.file}, rastrel::kCodecMaxPixels, &rows);
        if (!c.byRows) {
            EXPECT_EQ(rows.begun, 0);
            EXPECT_EQ(SamePixels(result, whole), "");
            continue;
        }
        EXPECT_TRUE(result.empty());
        ASSERT_EQ(rows.begun, 1);
        EXPECT_EQ(rows.next, whole.height());
        EXPECT_EQ(SamePixels(rows.picture, whole), "");
    }
}

// A cut file handed over by rows is an error too, never a picture whose last
// rows were never decoded.
TEST(CodecReaders, CutFilesFailByRows) {
    for (const RowsCase& c : RowsCases()) {
        if (!c.byRows) continue;
        SCOPED_TRACE(c.file);
        const auto bytes = rastrel::test::FixtureBytes(c.file);
        const std::size_t step = bytes.size() < 1000 ? 1 : bytes.size() / 150;
        for (std::size_t n = 0; n < bytes.size(); n += step) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            CollectRows rows;
            EXPECT_THROW(c.read({prefix, c.file}, rastrel::kCodecMaxPixels, &rows),
                         rastrel::GraphicError)
                << "cut to " << n << " bytes";
        }
    }
}

// Not the format at all, another codec's file, or a picture beyond the limit:
// each reader raises the invalid-graphic error with its own format text.
TEST(CodecReaders, RefusalsNameTheirFormat) {
    struct Entry {
        Reader read;
        const char* format;
        const char* fixture;
    };
    const Entry readers[] = {
        {rastrel::ReadWebp, "WebP", "webp/lossy.webp"},
        {rastrel::ReadAvif, "AVIF", "avif/lossy420.avif"},
        {rastrel::ReadHeif, "HEIF", "heif/lossy.heic"},
        {rastrel::ReadJxl, "JPEG XL", "jxl/lossy.jxl"},
    };
    const std::vector<std::uint8_t> empty, garbage(200, 0x42);
    const auto png = rastrel::test::FixtureBytes("png/rgb8_sub.png");
    for (const Entry& r : readers) {
        SCOPED_TRACE(r.format);
        std::vector<std::vector<std::uint8_t>> inputs = {empty, garbage, png};
        for (const Entry& other : readers) {
            // An AVIF file is a HEIF file holding AV1 pictures: libheif reads it, rightly.
            const bool family = r.read == rastrel::ReadHeif && other.read == rastrel::ReadAvif;
            if (other.read != r.read && !family) {
                inputs.push_back(rastrel::test::FixtureBytes(other.fixture));
            }
        }
        for (const auto& input : inputs) {
            try {
                r.read({input, "x"}, rastrel::kCodecMaxPixels);
                ADD_FAILURE() << "decoded " << input.size() << " foreign bytes";
            } catch (const rastrel::GraphicError& e) {
                EXPECT_EQ(e.className(), "EInvalidGraphic");
                EXPECT_EQ(e.formatText(), r.format) << e.what();
            }
        }
        // One pixel fewer than the 37 x 23 picture has: refused as too large.
        try {
            r.read({rastrel::test::FixtureBytes(r.fixture), "x"}, 37 * 23 - 1);
            ADD_FAILURE() << "decoded beyond the pixel limit";
        } catch (const rastrel::GraphicError& e) {
            EXPECT_EQ(e.kind(), rastrel::GraphicErrorKind::InvalidImage) << e.what();
            EXPECT_EQ(e.formatText(), r.format);
        }
    }
}

}  // namespace
