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
        // Cut short in the picture data: the rest filled in as libjpeg does.
        {"cut.jpg", "cut.ppm", PixelFormat::Bgr24},
        {"cut_progressive.jpg", "cut_progressive.ppm", PixelFormat::Bgr24},
        // Adobe CMYK: YCCK written by ImageMagick, plain CMYK by GraphicsMagick,
        // against ImageMagick's colours.
        {"cmyk.jpg", "cmyk.ppm", PixelFormat::Bgr24},
        {"cmyk_gm.jpg", "cmyk_gm.ppm", PixelFormat::Bgr24},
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

// Where the first scan's header ends: the picture data begin there.
std::size_t FirstScanData(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 2; i + 3 < bytes.size();) {
        const std::size_t length = std::size_t{bytes[i + 2]} << 8 | bytes[i + 3];
        if (bytes[i + 1] == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return bytes.size();
}

// A file that ends before its first scan's data is an error (libjpeg's own
// errors come out as library errors); one that ends later decodes whole, the
// rest filled in. Progressive files decode their scans up front, so a cut in
// a later scan's tables fails there too; other cuts give the picture.
TEST(JpegReader, EveryPrefixFailsCleanlyOrDecodes) {
    for (const char* name : {"colour.jpg", "progressive.jpg", "grey.jpg", "cmyk.jpg"}) {
        const auto bytes = Fixture(name);
        const std::size_t data = FirstScanData(bytes);
        ASSERT_LT(data, bytes.size()) << name;
        const Bitmap whole = Decode(bytes);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            if (n < data) {
                EXPECT_THROW(Decode(prefix), rastrel::Error) << name << " cut to " << n << " bytes";
                continue;
            }
            try {
                const Bitmap cut = Decode(prefix);
                EXPECT_EQ(cut.width(), whole.width()) << name << " cut to " << n << " bytes";
                EXPECT_EQ(cut.height(), whole.height()) << name << " cut to " << n << " bytes";
            } catch (const rastrel::Error& e) {
                EXPECT_NE(std::string(name), "colour.jpg")
                    << name << " cut to " << n << " bytes: " << e.what();
            }
        }
    }
}

TEST(JpegReader, PictureOverTheLimitSaysItsSize) {
    auto bytes = Fixture("colour.jpg");
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0x9C, bytes[i + 6] = 0x40;  // height 40000
            bytes[i + 7] = 0x75, bytes[i + 8] = 0x30;  // width 30000
            break;
        }
    }
    try {
        Decode(bytes);
        FAIL() << "decoded a picture of 30000 x 40000";
    } catch (const rastrel::GraphicError& e) {
        EXPECT_EQ(e.kind(), rastrel::GraphicErrorKind::InvalidImage);
        EXPECT_NE(std::string(e.what()).find("picture too large: 30000 \u00d7 40000"),
                  std::string::npos)
            << e.what();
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
