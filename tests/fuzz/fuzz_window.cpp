// Paints a wallpaper or a thumbnail from arbitrary JPEG or PNG bytes twice: with
// the rows going onto the canvas while the picture is decoded, and from the
// whole decoded picture. Any outcome but a library error is a finding, and so is
// any difference between the two: their errors, their canvases, or a canvas row
// not reported final exactly once (the rows the wallpaper file is written from).
//
// The first 8 bytes choose the painting: format, placement mode, filter,
// canvas size, work area and thumbnail style; the rest is the file.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "convert/paint.h"
#include "convert/placement_rows.h"
#include "core/errors.h"
#include "jpeg_size.h"
#include "place/placement.h"
#include "readers/readers.h"

namespace {

using namespace rastrel;

// Pictures above this many pixels are valid but only cost memory and time here.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 20;
constexpr std::int64_t kFuzzMaxCopyPixels = std::int64_t{1} << 17;

struct Choice {
    bool png = false, thumbnail = false, workArea = false;
    std::int32_t mode = 0, filter = 0, backColor = 0;
    std::uint32_t width = 1, height = 1;
    Rect area;
};

Choice Choose(const std::uint8_t* p) {
    Choice c;
    c.png = p[0] & 1;
    c.thumbnail = p[0] & 2;
    c.workArea = !c.thumbnail && (p[0] & 4);
    c.mode = (p[0] >> 3) % 7;
    c.filter = p[1] % 8;  // 7 is out of range: both paths must refuse it alike
    c.width = 1 + p[2] % 160;
    c.height = 1 + p[3] % 160;
    c.backColor = p[4] | (p[5] << 16);
    const auto w = static_cast<std::int32_t>(c.width), h = static_cast<std::int32_t>(c.height);
    c.area = {0, 0, w, h};
    if (c.workArea) {
        const std::int32_t left = p[6] % 16 % w, top = p[7] % 16 % h;
        c.area = {left, top, std::max(left + 1, w - p[6] / 16), std::max(top + 1, h - p[7] / 16)};
    }
    return c;
}

// The same for both paths. Copies scaled far past the canvas (a thin strip
// scaled to the canvas's height) only cost time here: no painting then.
std::optional<Placement> Plan(const Choice& c, std::uint32_t picW, std::uint32_t picH) {
    const auto mode = ChooseViewType(picW, picH, c.area.width(), c.area.height(), c.mode, c.mode);
    if (!mode) return std::nullopt;
    const Placement p =
        PlanPlacement(*mode, picW, picH, c.area, c.workArea,
                      c.thumbnail ? PlacementStyle::Thumbnail : PlacementStyle::Wallpaper);
    if (p.resample && p.copyW * p.copyH > kFuzzMaxCopyPixels) return std::nullopt;
    return p;
}

// Counts how often each canvas row is reported final (from worker threads too).
class Rows final : public CanvasRows {
  public:
    void Started(const Bitmap& canvas) override {
        count_ = std::make_unique<std::atomic<int>[]>(canvas.height());
        height_ = canvas.height();
    }
    void Final(std::uint32_t first, std::uint32_t count) override {
        if (first + count > height_) std::abort();
        for (std::uint32_t y = first; y < first + count; ++y) ++count_[y];
    }
    bool EachOnce() const {
        for (std::uint32_t y = 0; y < height_; ++y) {
            if (count_[y] != 1) return false;
        }
        return true;
    }

  private:
    std::unique_ptr<std::atomic<int>[]> count_;
    std::uint32_t height_ = 0;
};

std::uint64_t Big32(const std::uint8_t* p) {
    return (std::uint64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A PNG's header or a JPEG frame header declaring a large picture.
bool TooLarge(const Choice& c, std::span<const std::uint8_t> file) {
    if (c.png) return file.size() >= 24 && Big32(&file[16]) * Big32(&file[20]) > kFuzzMaxPixels;
    return fuzzing::JpegTooLarge(file.data(), file.size(), kFuzzMaxPixels);
}

Bitmap Read(const Choice& c, std::span<const std::uint8_t> file, RowConsumer* consumer) {
    const ReadSource src{file, c.png ? "fuzz.png" : "fuzz.jpg"};
    return c.png ? ReadPng(src, consumer) : ReadJpeg(src, consumer);
}

struct Outcome {
    std::optional<Bitmap> canvas;  // nullopt: no mode, nothing painted
    std::string error;             // class and message of a library error
};

// The placement painted from the whole picture; nullopt where there is no mode.
std::optional<Bitmap> Paint(const Choice& c, Bitmap picture) {
    const std::optional<Placement> plan = Plan(c, picture.width(), picture.height());
    if (!plan) return std::nullopt;
    return PaintPlacement(c.width, c.height, std::move(picture), *plan, c.filter, c.backColor);
}

Outcome Whole(const Choice& c, std::span<const std::uint8_t> file) {
    Outcome o;
    try {
        o.canvas = Paint(c, Read(c, file, nullptr));
    } catch (const Error& e) {
        o.error = e.className() + ": " + e.what();
    }
    return o;
}

}  // namespace

// Two threads are enough to show the workers' races; more only crowd the machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("RASTREL_THREADS", "2", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const Choice c = Choose(data);
    const std::span<const std::uint8_t> file(data + 8, size - 8);

    if (TooLarge(c, file)) return 0;
    Rows observed;
    PlacementRows rows(
        [&](std::uint32_t w, std::uint32_t h) -> std::optional<PlannedCanvas> {
            const std::optional<Placement> plan = Plan(c, w, h);
            if (!plan) return std::nullopt;
            return PlannedCanvas{c.width, c.height, *plan};
        },
        c.filter, c.backColor, c.thumbnail ? nullptr : &observed);
    Outcome windowed;
    try {
        Bitmap picture = Read(c, file, &rows);
        if (rows.started()) {
            windowed.canvas = rows.Finish();
            if (!c.thumbnail && !observed.EachOnce()) std::abort();
        } else {
            windowed.canvas = Paint(c, std::move(picture));
        }
    } catch (const Error& e) {
        windowed.error = e.className() + ": " + e.what();
    }

    const Outcome whole = Whole(c, file);
    if (windowed.error != whole.error) std::abort();
    if (windowed.canvas.has_value() != whole.canvas.has_value()) std::abort();
    if (windowed.canvas) {
        const Bitmap& a = *windowed.canvas;
        const Bitmap& b = *whole.canvas;
        if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) {
            std::abort();
        }
        const std::size_t rowBytes = std::size_t{a.width()} * BitsPerPixel(a.format()) / 8;
        for (std::uint32_t y = 0; y < a.height(); ++y) {
            if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) std::abort();
        }
    }
    return 0;
}
