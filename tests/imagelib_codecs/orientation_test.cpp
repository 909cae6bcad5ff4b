/*
 * Checks Orient and OrientationOf on pictures whose pixels can be told apart, so that a misplaced
 * pixel shows up as a wrong number. Small pictures are filled by Numbered through SetValue,
 * turned, and read back by Values through ValueAt; the two accessors must agree on the bit layout
 * of each format. Expected results come from a written-out table, from undoing a turn with its
 * inverse, or from doing two turns in sequence. Orient is given its bitmap as a temporary or by
 * move, so each turn starts from a fresh picture or a copy.
 */
#include "core/orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using rastrel::Bitmap;
using rastrel::Mirror;
using rastrel::Orientation;
using rastrel::PixelFormat;

// Palette index or first byte of the pixel at (x, y), for every format.
unsigned ValueAt(const Bitmap& b, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = b.row(y);
    switch (b.format()) {
        case PixelFormat::Indexed1:
            // The leftmost pixel sits in the highest bit: x = 2 is read with a shift of 5.
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case PixelFormat::Indexed4:
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        default:
            return row[std::size_t{x} * (rastrel::BitsPerPixel(b.format()) + 1) / 8];
    }
}

// The packed formats OR their bits into the row, so a pixel must still be zero when it is set;
// Numbered meets this by writing each pixel of a new bitmap once. Values too wide for the format
// lose their high bits.
void SetValue(Bitmap& b, std::uint32_t x, std::uint32_t y, unsigned v) {
    std::uint8_t* row = b.row(y);
    switch (b.format()) {
        case PixelFormat::Indexed1:
            row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | ((v & 1) << (7 - x % 8)));
            break;
        case PixelFormat::Indexed4:
            row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | ((v & 15) << (x % 2 ? 0 : 4)));
            break;
        default: {
            const std::size_t bytes = (rastrel::BitsPerPixel(b.format()) + 1) / 8;
            // Every byte of the pixel differs, so a pixel copied in parts shows.
            for (std::size_t i = 0; i < bytes; ++i) {
                // Pixel value 5 in Bgr24 is stored as 5, 45, 85.
                row[x * bytes + i] = static_cast<std::uint8_t>(v + 40 * i);
            }
        }
    }
}

Bitmap Numbered(std::uint32_t w, std::uint32_t h, PixelFormat f) {
    Bitmap b(w, h, f);
    for (std::uint32_t y = 0; y < h; ++y) {
        // Numbers run row by row: in a 3 x 2 picture the pixel at (1, 1) gets 1 * 3 + 1 = 4.
        for (std::uint32_t x = 0; x < w; ++x) SetValue(b, x, y, y * w + x);
    }
    return b;
}

// Indexed as [y][x], so comparing two results also compares their width and height, while row
// padding stays out of it.
std::vector<std::vector<unsigned>> Values(const Bitmap& b) {
    std::vector<std::vector<unsigned>> rows(b.height());
    for (std::uint32_t y = 0; y < b.height(); ++y) {
        for (std::uint32_t x = 0; x < b.width(); ++x) rows[y].push_back(ValueAt(b, x, y));
    }
    return rows;
}

// The stored picture 0 1 2 / 3 4 5 as each orientation shows it.
TEST(Orient, EveryValueOnEveryPixelFormat) {
    using Rows = std::vector<std::vector<unsigned>>;
    // The index is the orientation number, hence the empty entry 0. From 5 on, width and height
    // are swapped.
    const Rows want[9] = {
        {},
        {{0, 1, 2}, {3, 4, 5}},
        {{2, 1, 0}, {5, 4, 3}},
        {{5, 4, 3}, {2, 1, 0}},
        {{3, 4, 5}, {0, 1, 2}},
        {{0, 3}, {1, 4}, {2, 5}},
        {{3, 0}, {4, 1}, {5, 2}},
        {{5, 2}, {4, 1}, {3, 0}},
        {{2, 5}, {1, 4}, {0, 3}},
    };
    for (PixelFormat f : {PixelFormat::Indexed1, PixelFormat::Indexed4, PixelFormat::Indexed8,
                          PixelFormat::Rgb555, PixelFormat::Bgr24, PixelFormat::Bgra32}) {
        // One-bit pixels keep just the lowest bit of their number, so an expected row 3 4 5
        // becomes 1 0 1; the numbers up to 5 fit the other formats whole.
        const unsigned mask = f == PixelFormat::Indexed1 ? 1 : 255;
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE("format " + std::to_string(int(f)) + ", orientation " + std::to_string(n));
            Bitmap stored = Numbered(3, 2, f);
            stored.palette() = {{1, 2, 3, 0}, {4, 5, 6, 0}};
            const Bitmap shown = rastrel::Orient(std::move(stored), Orientation(n));
            Rows expected = want[n];
            for (auto& row : expected) {
                for (auto& v : row) v &= mask;
            }
            EXPECT_EQ(Values(shown), expected);
            EXPECT_EQ(shown.palette().size(), 2u);
            EXPECT_EQ(int(shown.format()), int(f));
            // The other bytes of each pixel travel with the first.
            if (rastrel::BitsPerPixel(f) >= 24) {
                // SetValue put the value plus 40 * 2 into the third byte.
                EXPECT_EQ(shown.row(0)[2], std::uint8_t(expected[0][0] + 80));
            }
        }
    }
}

// On a picture larger than the copy tiles, each orientation undone by its
// inverse gives the stored picture back.
TEST(Orient, InverseRestoresLargePictures) {
    // The quarter turns 6 and 8 undo each other; the other orientations are their own inverse.
    const int inverse[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    Bitmap stored(131, 70, PixelFormat::Bgr24);
    for (std::size_t i = 0; i < stored.byteSize(); ++i) stored.data()[i] = std::uint8_t(random());
    for (int n = 1; n <= 8; ++n) {
        Bitmap copy(131, 70, PixelFormat::Bgr24);
        std::copy(stored.data(), stored.data() + stored.byteSize(), copy.data());
        Bitmap there = rastrel::Orient(std::move(copy), Orientation(n));
        const Bitmap back = rastrel::Orient(std::move(there), Orientation(inverse[n]));
        ASSERT_EQ(back.width(), 131u) << n;
        for (std::uint32_t y = 0; y < 70; ++y) {
            // Only the 131 * 3 = 393 pixel bytes of a row are compared, as padding after them is
            // not part of the picture.
            ASSERT_TRUE(std::equal(back.row(y), back.row(y) + std::size_t{131} * 3, stored.row(y))) << n;
        }
    }
}

// HEIF's rotation-then-mirror pairs equal the two turns done one after the other.
TEST(Orient, RotationAndMirrorCombine) {
    // Indexed by the number of counterclockwise quarter turns, so one turn is Rotate270.
    const Orientation turns[4] = {Orientation::Upright, Orientation::Rotate270,
                                  Orientation::Rotate180, Orientation::Rotate90};
    // The order must follow the numeric values of Mirror, since the same m is cast to it below.
    const Orientation mirrors[3] = {Orientation::Upright, Orientation::MirrorHorizontal,
                                    Orientation::MirrorVertical};
    for (unsigned q = 0; q < 4; ++q) {
        for (unsigned m = 0; m < 3; ++m) {
            // The rotation is the inner call because the order matters: after a quarter turn,
            // mirroring gives another picture than mirroring before it. The 15 pixels of the 5 x 3
            // picture all differ, so no two orientations look alike.
            const Bitmap stepwise = rastrel::Orient(
                rastrel::Orient(Numbered(5, 3, PixelFormat::Indexed8), turns[q]), mirrors[m]);
            const Bitmap combined = rastrel::Orient(Numbered(5, 3, PixelFormat::Indexed8),
                                                    rastrel::OrientationOf(q, Mirror(m)));
            EXPECT_EQ(Values(combined), Values(stepwise)) << q << " turns, mirror " << m;
        }
    }
    // Turn counts wrap at four: 5 counts as 1.
    EXPECT_EQ(rastrel::OrientationOf(5, Mirror::None), Orientation::Rotate270);
}

}  // namespace
