/*
 * Paints a planned placement onto a 32-bit canvas: it checks the filter, prepares the background,
 * then puts down one or more copies of the picture, clipped at the canvas border. A single
 * resampled copy goes onto the canvas row by row through a sink, while tiles and unscaled copies
 * are painted from a whole bitmap by CopyPicture. Positions are worked out in signed 64-bit
 * values, because a copy may start left of or above the canvas. Painted pixels are made opaque
 * whatever alpha the picture had.
 */
#include "convert/paint.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "core/checked.h"
#include "core/errors.h"
#include "resample/resample.h"

namespace rastrel {
namespace {

// Default values of the system colour indexes 0..30 as red, green, blue.
constexpr std::uint8_t kSystemColors[][3] = {
    {200, 200, 200}, {0, 0, 0},       {153, 180, 209}, {191, 205, 219}, {240, 240, 240},
    {255, 255, 255}, {100, 100, 100}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
    {180, 180, 180}, {244, 247, 252}, {171, 171, 171}, {51, 153, 255},  {255, 255, 255},
    {240, 240, 240}, {160, 160, 160}, {109, 109, 109}, {0, 0, 0},       {67, 78, 84},
    {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},       {255, 255, 225},
    {0, 0, 0},       {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {51, 153, 255},
    {240, 240, 240},
};

}  // namespace

// A top byte of 0xFF selects the table by the low byte; otherwise the top byte is ignored.
// 0x00112233 gives blue 0x11, green 0x22, red 0x33. 0xFF000002 gives blue 209, green 180, red 153,
// as the table holds red first and the entry blue first. Indexes past 30 give black.
PaletteEntry ResolveColor(std::int32_t color) {
    const auto v = static_cast<std::uint32_t>(color);
    if ((v >> 24) == 0xFF) {
        const std::uint32_t index = v & 0xFF;
        if (index >= std::size(kSystemColors)) return {0, 0, 0, 255};
        const auto& c = kSystemColors[index];
        return {c[2], c[1], c[0], 255};
    }
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), 255};
}

Bitmap NewCanvas(std::uint32_t width, std::uint32_t height) {
    Bitmap canvas(width, height, PixelFormat::Bgra32);
    // Setting every byte to 0xFF makes the colours white and the alpha opaque in one pass.
    std::memset(canvas.data(), 0xFF, canvas.byteSize());
    return canvas;
}

// Builds the first row pixel by pixel and copies it to the others. The canvas must have four bytes
// per pixel, stored as blue, green, red, alpha.
void FillCanvas(Bitmap& canvas, PaletteEntry color) {
    if (canvas.empty()) return;
    const std::uint32_t pixel = std::uint32_t{color.blue} | (std::uint32_t{color.green} << 8) |
                                (std::uint32_t{color.red} << 16) | (0xFFu << 24);
    auto* first = reinterpret_cast<std::uint32_t*>(canvas.row(0));
    std::fill(first, first + canvas.width(), pixel);
    for (std::uint32_t y = 1; y < canvas.height(); ++y) {
        std::memcpy(canvas.row(y), first, std::size_t{canvas.width()} * 4);
    }
}

// Clips in canvas columns, then moves the input on by the pixels cut off at the left. With x = -2,
// width 5 and a canvas 10 wide, columns 0 to 2 are written from source pixels 2 to 4, so the input
// skips 6 bytes. The row y is not checked here; callers must do that.
void CopyBgr24Row(Bitmap& canvas, const std::uint8_t* in, std::int64_t width, std::int64_t x,
                  std::uint32_t y) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + width, canvas.width());
    if (x0 >= x1) return;
    in += 3 * (x0 - x);
    std::uint8_t* out = canvas.row(y) + 4 * x0;
    for (std::int64_t cx = x0; cx < x1; ++cx, in += 3, out += 4) {
        const std::uint32_t v = std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                                (std::uint32_t{in[2]} << 16) | 0xFF000000u;
        std::memcpy(out, &v, 4);
    }
}

// The visible rectangle is found in canvas coordinates, and subtracting x and y from a canvas
// position gives the source pixel. A copy wholly off the canvas returns early.
void CopyPicture(Bitmap& canvas, const Bitmap& picture, std::int64_t x, std::int64_t y) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + picture.width(), canvas.width());
    const std::int64_t y1 = std::min<std::int64_t>(y + picture.height(), canvas.height());
    if (x0 >= x1 || y0 >= y1) return;
    for (std::int64_t cy = y0; cy < y1; ++cy) {
        const auto sy = static_cast<std::uint32_t>(cy - y);
        std::uint8_t* out = canvas.row(static_cast<std::uint32_t>(cy)) + 4 * x0;
        const std::uint8_t* in = picture.row(sy);
        switch (picture.format()) {
            case PixelFormat::Bgr24:
                // This gets the unclipped row and the original x, because CopyBgr24Row does its
                // own clipping.
                CopyBgr24Row(canvas, in, picture.width(), x, static_cast<std::uint32_t>(cy));
                break;
            case PixelFormat::Bgra32:
                in += 4 * (x0 - x);
                for (std::int64_t cx = x0; cx < x1; ++cx, in += 4, out += 4) {
                    // Three bytes carry the colour; the picture's own alpha is dropped and
                    // replaced by 0xFF.
                    std::memcpy(out, in, 3);
                    out[3] = 0xFF;
                }
                break;
            default:
                for (std::int64_t cx = x0; cx < x1; ++cx, out += 4) {
                    // The remaining formats are read pixel by pixel through PixelAt, which is
                    // slower but needs no layout knowledge here.
                    const PaletteEntry p = PixelAt(picture, static_cast<std::uint32_t>(cx - x), sy);
                    out[0] = p.blue;
                    out[1] = p.green;
                    out[2] = p.red;
                    out[3] = 0xFF;
                }
        }
    }
}

namespace {

// An empty result means that the placement does not resample, and the filter argument is then not
// examined. An unknown filter throws, and the message shows the low byte, so -1 is reported as
// 255.
std::optional<FilterIndex> CheckedFilter(const Placement& placement, std::int32_t filter) {
    if (!placement.resample) return std::nullopt;
    const auto f = FilterFromArgument(filter);
    if (!f) {
        throw Error("EInvalidArgument",
                    "Unknown resampling filter " + std::to_string(filter & 0xFF));
    }
    // The upper limit is tested on the original values, before PaintPlacement casts them to 32
    // bits for the resampler.
    if (placement.copyW > kMaxDimension || placement.copyH > kMaxDimension) {
        ThrowTooLarge("bitmap", static_cast<std::uint64_t>(placement.copyW),
                      static_cast<std::uint64_t>(placement.copyH));
    }
    return f;
}

// The canvas before the copies: the background where it is filled, nothing
// where one copy covers all of it anyway, else white as a fresh bitmap is.
Bitmap PrepareCanvas(std::uint32_t w, std::uint32_t h, const Placement& placement,
                     std::int32_t backColor) {
    if (placement.fill) {
        Bitmap canvas(w, h, PixelFormat::Bgra32);
        FillCanvas(canvas, ResolveColor(backColor));
        return canvas;
    }
    // The copies must reach past all four borders together. On a 1920x1080 canvas, one 2000x1100
    // copy at (-40, -10) ends at 1960 and 1090, so it covers the canvas and the white fill can be
    // skipped.
    const bool covered = placement.cols >= 1 && placement.rows >= 1 && placement.x <= 0 &&
                         placement.y <= 0 && placement.x + placement.cols * placement.copyW >= w &&
                         placement.y + placement.rows * placement.copyH >= h;
    return covered ? Bitmap(w, h, PixelFormat::Bgra32) : NewCanvas(w, h);
}

}  // namespace

Bitmap PaintPlacement(std::uint32_t canvasW, std::uint32_t canvasH, Bitmap picture,
                      const Placement& placement, std::int32_t filter, std::int32_t backColor) {
    const std::optional<FilterIndex> f = CheckedFilter(placement, filter);
    const auto newW = static_cast<std::uint32_t>(placement.copyW);
    const auto newH = static_cast<std::uint32_t>(placement.copyH);
    // The canvas size and background play no part in this case.
    if (f && placement.replaceCanvas) return ResizeBitmapTo(picture, newW, newH, *f);

    if (f && placement.cols == 1 && placement.rows == 1) {
        // One copy: resampled rows go straight onto the canvas.
        Bitmap canvas = PrepareCanvas(canvasW, canvasH, placement, backColor);
        // An empty picture takes a separate route: the resized bitmap is made whole and copied,
        // instead of being streamed through the sink.
        if (picture.empty()) {
            if (newW > 0 && newH > 0) {
                const Bitmap white = ResizeBitmapTo(picture, newW, newH, *f);
                CopyPicture(canvas, white, placement.x, placement.y);
            }
            return canvas;
        }
        const RowSink sink = [&](std::uint32_t j, const std::uint8_t* row) {
            // Row j of the copy belongs on canvas row placement.y + j. With placement.y = -10,
            // rows 0 to 9 are dropped and row 10 lands on canvas row 0. The range test is needed
            // because CopyBgr24Row does not check y.
            const std::int64_t y = placement.y + j;
            if (y >= 0 && y < canvasH) {
                CopyBgr24Row(canvas, row, newW, placement.x, static_cast<std::uint32_t>(y));
            }
        };
        ResampleToRows(picture, newW, newH, *f, sink);
        return canvas;
    }

    Bitmap resampled;
    const Bitmap* copy = &picture;
    if (f) {
        resampled = ResizeBitmapTo(picture, newW, newH, *f);
        // From here on `copy` must point at the resampled bitmap, as the source is now empty.
        // Releasing it before the canvas is made keeps both from being held at once.
        picture = Bitmap();  // the full-size picture is not needed any more
        copy = &resampled;
    }
    Bitmap canvas = PrepareCanvas(canvasW, canvasH, placement, backColor);
    // With nothing to copy, the prepared canvas is the result.
    if (copy->empty()) return canvas;
    const std::int64_t w = copy->width(), h = copy->height();
    // Tiles step by the size of the bitmap being copied. Positions grow, so the first tile past
    // the far border ends the loop, while one wholly before the near border is skipped because
    // later ones may show. With x = -50, w = 100 and a canvas 120 wide, tiles at -50 and 50 are
    // drawn and the one at 150 stops it.
    for (std::int64_t i = 0; i < placement.cols; ++i) {
        const std::int64_t x = placement.x + i * w;
        if (x >= canvasW) break;
        if (x + w <= 0) continue;
        for (std::int64_t j = 0; j < placement.rows; ++j) {
            const std::int64_t y = placement.y + j * h;
            if (y >= canvasH) break;
            if (y + h <= 0) continue;
            CopyPicture(canvas, *copy, x, y);
        }
    }
    return canvas;
}

}  // namespace rastrel
