#include <gtest/gtest.h>

#include "core/errors.h"
#include "netpbm.h"
#include "readers/readers.h"

namespace {

using rastrel::Bitmap;
using rastrel::PixelFormat;

std::vector<std::uint8_t> Fixture(const std::string& name) {
    return testpics::ReadFile(testpics::FixturePath("jpeg/" + name));
}
Bitmap Decode(const std::vector<std::uint8_t>& bytes) {
    return rastrel::ReadJpeg({bytes, "x.jpg"});
}

// Pixels equal djpeg's with the same decoder settings: accurate DCT, fancy
// upsampling, greyscale quantised to 236 levels with Floyd-Steinberg.
TEST(JpegReader, MatchesDjpeg) {
    struct Case {
        const char* file;
        const char* expected;
        PixelFormat format;
    };
    const Case cases[] = {
        {"colour.jpg", "colour.ppm", PixelFormat::Bgr24},
        {"colour444.jpg", "colour444.ppm", PixelFormat::Bgr24},
        {"progressive.jpg", "progressive.ppm", PixelFormat::Bgr24},
        {"grey.jpg", "grey.pgm", PixelFormat::Indexed8},
    };
    for (const Case& c : cases) {
        const Bitmap have = Decode(Fixture(c.file));
        EXPECT_EQ(int(have.format()), int(c.format)) << c.file;
        EXPECT_EQ(
            testpics::FirstDifference(have, testpics::ParseNetpbm(Fixture(c.expected)), false), "")
            << c.file;
        if (c.format == PixelFormat::Indexed8) {
            EXPECT_LE(have.palette().size(), 236u) << c.file;
        }
    }
}

TEST(JpegReader, CmykIsRefusedAsUnsupported) {
    try {
        Decode(Fixture("cmyk.jpg"));
        FAIL() << "CMYK file decoded";
    } catch (const rastrel::GraphicError& e) {
        EXPECT_EQ(e.kind(), rastrel::GraphicErrorKind::UnsupportedFeature);
        EXPECT_EQ(e.className(), "EInvalidGraphic");
    }
}

// A file that ends early is an error, whatever the point where it ends, and
// libjpeg's own errors come out as library errors.
TEST(JpegReader, EveryPrefixFailsCleanly) {
    for (const char* name : {"colour.jpg", "progressive.jpg", "grey.jpg"}) {
        const auto bytes = Fixture(name);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            EXPECT_THROW(Decode(prefix), rastrel::Error) << name << " cut to " << n << " bytes";
        }
    }
}

TEST(JpegReader, GarbageAndDamageRaiseLibraryErrors) {
    const std::vector<std::uint8_t> notJpeg(64, 0x42);
    // Damage inside the frame header (SOF0): height 0, or a 12-bit precision.
    auto damagedFrame = [](std::initializer_list<std::pair<std::size_t, std::uint8_t>> edits) {
        auto bytes = Fixture("colour.jpg");
        for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
                for (const auto& [offset, value] : edits) bytes[i + offset] = value;
                break;
            }
        }
        return bytes;
    };
    const auto zeroHeight = damagedFrame({{5, 0}, {6, 0}});
    const auto precision = damagedFrame({{4, 12}});
    for (const auto* bytes : {&notJpeg, &zeroHeight, &precision}) {
        EXPECT_THROW(Decode(*bytes), rastrel::Error);
    }
}

}  // namespace
