// JPEG photos are turned by their EXIF orientation right after decoding.
#include "readers/exif_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fixture_util.h"
#include "readers/readers.h"

namespace {

using rastrel::Bitmap;
using rastrel::Orientation;
using Bytes = std::vector<std::uint8_t>;

Bitmap DecodeJpeg(const Bytes& bytes, rastrel::RowConsumer* consumer = nullptr) {
    return rastrel::ReadJpeg({bytes, "photo.jpg"}, consumer);
}

std::string Compare(const Bitmap& have, const std::string& expectedFixture) {
    return rastrel::test::CompareToReference(
        have, rastrel::test::LoadNetpbm(rastrel::test::FixturePath(expectedFixture)));
}

// exiftool's files against djpeg's pixels turned by pamflip.
TEST(ExifOrientation, EveryValueTurnsThePhoto) {
    for (const char* name :
         {"orientation_1", "orientation_2", "orientation_3", "orientation_4", "orientation_5",
          "orientation_6", "orientation_7", "orientation_8", "orientation_6_le"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("exif/") + name + ".jpg";
        const Bitmap have = DecodeJpeg(rastrel::test::FixtureBytes(file));
        EXPECT_EQ(Compare(have, file + ".pam"), "");
    }
}

// Where exiftool put the parts of its (big-endian) block in the fixture.
struct Layout {
    std::size_t tiff = 0, ifd = 0, entry = 0;  // TIFF header, IFD0, its Orientation entry
};
Layout LayoutOf(const Bytes& jpeg) {
    Layout l;
    const char header[] = "Exif\0\0";
    l.tiff =
        std::size_t(std::search(jpeg.begin(), jpeg.end(), header, header + 6) - jpeg.begin()) + 6;
    l.ifd = l.tiff + (std::size_t(jpeg[l.tiff + 6]) << 8 | jpeg[l.tiff + 7]);
    const std::size_t count = std::size_t(jpeg[l.ifd]) << 8 | jpeg[l.ifd + 1];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = l.ifd + 2 + 12 * i;
        if (jpeg[entry] == 0x01 && jpeg[entry + 1] == 0x12) l.entry = entry;
    }
    return l;
}

// A damaged or odd EXIF block costs the turn, never the picture.
TEST(ExifOrientation, DamagedBlockDecodesUnturned) {
    const Bytes turned = rastrel::test::FixtureBytes("exif/orientation_6.jpg");
    const Layout l = LayoutOf(turned);
    const std::size_t tiff = l.tiff, ifd = l.ifd, entry = l.entry;
    ASSERT_NE(entry, 0u);
    ASSERT_EQ(turned[entry + 9], 6) << "the fixture's tag is expected to say 6";
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    const Damage damages[] = {
        {"byte order mark", [&](Bytes& b) { b[tiff] = 'X'; }},
        {"TIFF magic", [&](Bytes& b) { b[tiff + 3] = 43; }},
        {"IFD0 offset past the block", [&](Bytes& b) { b[tiff + 4] = 0x7F; }},
        {"entry count beyond the block", [&](Bytes& b) { b[ifd] = 0x7F; }},
        {"entry count ending inside an entry", [&](Bytes& b) { b[ifd + 1] = 0x40; }},
        {"type LONG", [&](Bytes& b) { b[entry + 3] = 4; }},
        {"count 2", [&](Bytes& b) { b[entry + 7] = 2; }},
        {"value 9", [&](Bytes& b) { b[entry + 9] = 9; }},
        {"value 0", [&](Bytes& b) { b[entry + 9] = 0; }},
        {"Exif header", [&](Bytes& b) { b[tiff - 6] = 'e'; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes bytes = turned;
        d.apply(bytes);
        EXPECT_EQ(rastrel::JpegExifOrientation(bytes), Orientation::Upright);
        EXPECT_EQ(Compare(DecodeJpeg(bytes), "exif/orientation_1.jpg.pam"), "");
    }
}

// The segment walk: only an "Exif" APP1 before the first scan counts, and
// the first one decides. Hand-made marker sequences, no picture needed.
TEST(ExifOrientation, OnlyTheFirstExifSegmentBeforeTheScanCounts) {
    auto exif = [](std::uint8_t value) {
        return Bytes{0xFF, 0xE1, 0, 34, 'E',   'x', 'i', 'f', 0,    0,    'I', 'I',
                     42,   0,    8, 0,  0,     0,   1,   0,   0x12, 0x01, 3,   0,
                     1,    0,    0, 0,  value, 0,   0,   0,   0,    0,    0,   0};
    };
    const Bytes soi = {0xFF, 0xD8}, sos = {0xFF, 0xDA, 0, 2},
                xmp = {0xFF, 0xE1, 0, 6, 'h', 't', 't', 'p'};
    const Bytes fill = {0xFF, 0xFF, 0xFF};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    Bytes cut = join({soi, exif(6)});
    cut.resize(cut.size() - 8);
    struct Case {
        const char* what;
        Bytes bytes;
        Orientation want;
    };
    const Case cases[] = {
        {"alone", join({soi, exif(8)}), Orientation::Rotate270},
        {"after another APP1", join({soi, xmp, exif(3)}), Orientation::Rotate180},
        {"first of two", join({soi, exif(5), exif(6)}), Orientation::Transpose},
        {"after fill bytes", join({soi, fill, exif(2)}), Orientation::MirrorHorizontal},
        {"after the scan", join({soi, sos, exif(6)}), Orientation::Upright},
        {"not a JPEG", join({exif(6)}), Orientation::Upright},
        {"cut inside the block", cut, Orientation::Upright},
        {"empty", {}, Orientation::Upright},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rastrel::JpegExifOrientation(c.bytes), c.want) << c.what;
    }
}

// Asked for the rows of each picture; declines, so the whole picture comes back.
struct Recorder final : rastrel::RowConsumer {
    bool Begin(const rastrel::RowLayout&) override {
        ++asked;
        return false;
    }
    std::span<std::uint8_t* const> Lend(std::uint32_t) override { return {}; }
    void Written(std::uint32_t) override {}
    int asked = 0;
};

// Rows of an upright photo may go to a consumer while they are decoded; a
// photo that is turned is whole before anything sees it, and comes back turned.
TEST(ExifOrientation, OnlyUprightPhotosStream) {
    Recorder upright, turned;
    DecodeJpeg(rastrel::test::FixtureBytes("exif/orientation_1.jpg"), &upright);
    const Bitmap whole = DecodeJpeg(rastrel::test::FixtureBytes("exif/orientation_6.jpg"), &turned);
    EXPECT_EQ(upright.asked, 1);
    EXPECT_EQ(turned.asked, 0);
    EXPECT_EQ(Compare(whole, "exif/orientation_6.jpg.pam"), "");
}

}  // namespace
