#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/errors.h"
#include "resample/resample.h"
#include "resample/window.h"

namespace rastrel {
namespace {

using enum FilterIndex;

Bitmap Noise(std::uint32_t w, std::uint32_t h, PixelFormat format, unsigned seed) {
    Bitmap b(w, h, format);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < Bitmap::RowBytes(w, format); ++x) {
            b.row(y)[x] = static_cast<std::uint8_t>(rng());
        }
    }
    if (HasPalette(format)) {
        b.palette().resize(200);  // indexes past it are black
        for (auto& e : b.palette()) {
            e = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                 static_cast<std::uint8_t>(rng()), 0};
        }
    }
    return b;
}

// Target rows handed to a sink, gathered into a picture.
struct Gathered {
    Bitmap picture;
    std::vector<int> seen;
    RowSink sink() {
        return [this](std::uint32_t y, const std::uint8_t* row) {
            std::memcpy(picture.row(y), row, std::size_t{picture.width()} * 3);
            ++seen[y];
        };
    }
};

// Rows fed a few at a time, in every format, on one thread or several, give
// the bytes of the scalar form that defines the result, each row once.
TEST(WindowResampler, RowsFedAsDecodedGiveTheScalarBytes) {
    struct Case {
        std::uint32_t sw, sh, tw, th;
        FilterIndex filter;
        PixelFormat format;
        unsigned threads;
    };
    const Case cases[] = {
        {640, 480, 160, 120, FilterLanczos, PixelFormat::Bgr24, 0},
        {640, 480, 1000, 700, FilterTriangle, PixelFormat::Bgr24, 3},
        {97, 301, 13, 41, FilterMitchell, PixelFormat::Bgra32, 8},
        {5, 3, 7, 2, FilterBell, PixelFormat::Indexed8, 2},
        {300, 1, 40, 1, FilterSpline, PixelFormat::Indexed4, 4},
        {61, 1000, 61, 9, FilterBox, PixelFormat::Indexed1, 1},
        {1200, 20, 7, 600, FilterHermite, PixelFormat::Rgb565, 2},
        {2000, 1500, 3, 2, FilterTriangle, PixelFormat::Bgr24, 4},  // all weights 0
        // 400:1, where only the middle of each window keeps a weight: rows
        // between the windows are never used, and their slots come round again.
        {40, 12000, 40, 30, FilterTriangle, PixelFormat::Bgr24, 8},
        // No source row used at all, and wide target rows: many workers.
        {1, 60000, 300, 20, FilterTriangle, PixelFormat::Bgr24, 8},
        {33, 17, 33, 17, FilterLanczos, PixelFormat::Bgr24, 1},
    };
    unsigned seed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " filter "
                     << int(c.filter) << " format " << int(c.format) << " threads " << c.threads);
        const Bitmap full = Noise(c.sw, c.sh, c.format, seed++);
        Bitmap want(c.tw, c.th, PixelFormat::Bgr24);
        ResampleTwoPass(full, ViewOf(want), c.filter, 0.0f, {ResampleOptions::Path::Scalar, 1});
        Gathered out{Bitmap(c.tw, c.th, PixelFormat::Bgr24), std::vector<int>(c.th, 0)};
        WindowResampler window(c.sw, c.sh, c.format, full.palette(), c.tw, c.th, c.filter,
                               out.sink(), {ResampleOptions::Path::Auto, c.threads});
        const std::size_t rowBytes = Bitmap::RowBytes(c.sw, c.format);
        for (std::uint32_t y = 0; y < c.sh;) {
            const auto room = window.Lend(1 + y % 5);
            ASSERT_GE(room.size(), 1u);
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(room.size(), c.sh - y));
            for (std::uint32_t i = 0; i < n; ++i) std::memcpy(room[i], full.row(y + i), rowBytes);
            window.Written(n);
            y += n;
        }
        window.Finish();
        EXPECT_EQ(std::memcmp(out.picture.data(), want.data(), want.byteSize()), 0);
        EXPECT_EQ(std::count(out.seen.begin(), out.seen.end(), 1), int(c.th));
    }
}

// Errors of the sink reach the feeding thread; a resampler given up early
// stops its workers.
TEST(WindowResampler, ErrorsSurfaceAndEarlyEndsAreSafe) {
    const Bitmap full = Noise(800, 600, PixelFormat::Bgr24, 9);
    auto feed = [&](WindowResampler& w, std::uint32_t rows) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::memcpy(w.Lend(1)[0], full.row(y), full.stride());
            w.Written(1);
        }
    };
    for (unsigned threads : {1u, 4u}) {
        WindowResampler failing(800, 600, PixelFormat::Bgr24, {}, 100, 75, FilterLanczos,
                                [](std::uint32_t y, const std::uint8_t*) {
                                    if (y == 40) throw Error("ETest", "sink failed");
                                },
                                {ResampleOptions::Path::Auto, threads});
        EXPECT_THROW(
            {
                feed(failing, 600);
                failing.Finish();
            },
            Error);
        WindowResampler missing(800, 600, PixelFormat::Bgr24, {}, 100, 75, FilterLanczos,
                                [](std::uint32_t, const std::uint8_t*) {},
                                {ResampleOptions::Path::Auto, threads});
        feed(missing, 17);
        EXPECT_THROW(missing.Finish(), Error);
        // Destroyed while rows are still awaited.
        WindowResampler dropped(800, 600, PixelFormat::Bgr24, {}, 100, 75, FilterLanczos,
                                [](std::uint32_t, const std::uint8_t*) {},
                                {ResampleOptions::Path::Auto, threads});
        feed(dropped, 300);
    }
    EXPECT_THROW(WindowResampler(0, 4, PixelFormat::Bgr24, {}, 2, 2, FilterBox, {}), Error);
}

}  // namespace
}  // namespace rastrel
