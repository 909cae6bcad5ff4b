/*
 * Checks that a picture resampled while its rows are still arriving gets the same bytes as
 * ResizeBitmapTo gives for the whole picture. The caller writes rows into the bitmap the stream
 * was built on, announces them through RowsReady, and then calls Finish, which hands target rows
 * to a sink; Gathered collects them. Other tests give a stream up early or build it from input it
 * must refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/errors.h"
#include "resample/resample.h"
#include "resample/stream.h"

namespace rastrel {
namespace {

using enum FilterIndex;

Bitmap Noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
    Bitmap b(w, h, PixelFormat::Bgr24);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < std::size_t{w} * 3; ++x)
            b.row(y)[x] = static_cast<std::uint8_t>(rng());
    return b;
}

// Rows handed to a sink, gathered into a picture.
struct Gathered {
    Bitmap picture;
    RowSink sink() {
        // The sink keeps a pointer to this object, so the Gathered must stay in place until Finish
        // has returned.
        return [this](std::uint32_t y, const std::uint8_t* row) {
            std::memcpy(picture.row(y), row, std::size_t{picture.width()} * 3);
        };
    }
};

TEST(ResampleStream, RowsFedAsDecodedGiveTheSameBytes) {
    struct Case {
        std::uint32_t sw, sh, tw, th;
        FilterIndex filter;
        unsigned threads;
    };
    const Case cases[] = {
        {640, 480, 160, 120, FilterLanczos, 0}, {640, 480, 1000, 700, FilterTriangle, 3},
        {97, 301, 13, 41, FilterMitchell, 8},   {5, 3, 7, 2, FilterBell, 2},
        {300, 1, 40, 1, FilterSpline, 4},
    };
    unsigned seed = 3;
    for (const Case& c : cases) {
        const Bitmap full = Noise(c.sw, c.sh, seed++);
        const Bitmap want = ResizeBitmapTo(full, c.tw, c.th, c.filter);
        // The decoder's picture starts blank and gets its rows a few at a time.
        Bitmap loading(c.sw, c.sh, PixelFormat::Bgr24);
        ResampleStream stream(loading, c.tw, c.th, c.filter,
                              {ResampleOptions::Path::Auto, c.threads});
        for (std::uint32_t y = 0; y < c.sh; ++y) {
            std::memcpy(loading.row(y), full.row(y), full.stride());
            // The count is the total of rows written so far. Trailing rows can stay unannounced:
            // with 301 rows the last call is RowsReady(300), and with one row there is none, so
            // Finish must take in the rest.
            if (y % 3 == 2) stream.RowsReady(y + 1);
        }
        const Bitmap moved = std::move(loading);  // as the reader returns it
        // The bitmap object is now another one, so Matches must recognise the picture by something
        // other than that object's address.
        ASSERT_TRUE(stream.Matches(moved, c.tw, c.th));
        Gathered out{Bitmap(c.tw, c.th, PixelFormat::Bgr24)};
        stream.Finish(out.sink());
        EXPECT_EQ(std::memcmp(out.picture.data(), want.data(), want.byteSize()), 0)
            << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " filter " << int(c.filter);
    }
}

TEST(ResampleStream, AbandonedPictureStopsTheWorkers) {
    Bitmap loading(800, 600, PixelFormat::Bgr24);
    {
        ResampleStream stream(loading, 100, 75, FilterLanczos, {ResampleOptions::Path::Auto, 4});
        stream.RowsReady(100);
        stream.Abandon();
        Gathered out{Bitmap(100, 75, PixelFormat::Bgr24)};
        // 500 of the 600 rows are missing, so after Abandon the call must throw instead of waiting
        // for them.
        EXPECT_THROW(stream.Finish(out.sink()), Error);
    }
    // Destroyed while waiting for rows that never come.
    ResampleStream waiting(loading, 100, 75, FilterLanczos, {ResampleOptions::Path::Auto, 4});
    // The stream is destroyed before the bitmap it reads, being declared later; a worker that is
    // not woken would hang the test here.
    waiting.RowsReady(17);
}

TEST(ResampleStream, OnlyForNonEmptyTwentyFourBitPictures) {
    EXPECT_THROW(ResampleStream(Bitmap(4, 4, PixelFormat::Bgra32), 2, 2, FilterBox), Error);
    EXPECT_THROW(ResampleStream(Bitmap(), 2, 2, FilterBox), Error);
    EXPECT_THROW(ResampleStream(Bitmap(4, 4, PixelFormat::Bgr24), 0, 2, FilterBox), Error);
}

}  // namespace
}  // namespace rastrel
