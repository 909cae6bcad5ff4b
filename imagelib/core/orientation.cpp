/*
 * Builds the shown picture by asking, for each output pixel, which stored pixel belongs there.
 * Orient sizes the result, copies the palette and picks a path by pixel format: packed 1- and
 * 4-bit indexes go through SourceOf one pixel at a time, whole-byte pixels through WalkOf, which
 * states the same mapping as byte steps. The two mappings and SwapsSides have to agree case for
 * case, or formats would turn differently. OrientationOf stands apart and folds quarter turns and
 * a mirror into one value by table.
 */
#include "core/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace rastrel {
namespace {

// Where the pixel shown at (x, y) is stored, for a stored picture of w x h.
struct Source {
    std::uint32_t x, y;
};
// w and h are the stored sides, while x and y run over the shown picture. For a stored 3 x 2
// picture under Rotate90 the shown one is 2 x 3: its (0, 0) comes from stored (0, 1), the bottom
// left, and its (1, 2) from stored (2, 0), the top right.
Source SourceOf(Orientation o, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    switch (o) {
        case Orientation::Upright:
            return {x, y};
        case Orientation::MirrorHorizontal:
            return {w - 1 - x, y};
        case Orientation::Rotate180:
            return {w - 1 - x, h - 1 - y};
        case Orientation::MirrorVertical:
            return {x, h - 1 - y};
        case Orientation::Transpose:
            return {y, x};
        case Orientation::Rotate90:
            return {y, h - 1 - x};
        case Orientation::Transverse:
            return {w - 1 - y, h - 1 - x};
        case Orientation::Rotate270:
            return {w - 1 - y, x};
    }
    // A value outside the eight counts as upright here, in WalkOf and in SwapsSides alike.
    return {x, y};
}

// True for just those cases where SourceOf takes the stored column from y and the stored row from
// x. If the lists differed, the result would have the wrong sides and reads would run past the
// stored rows.
bool SwapsSides(Orientation o) {
    return o == Orientation::Transpose || o == Orientation::Rotate90 ||
           o == Orientation::Transverse || o == Orientation::Rotate270;
}

// The stored byte of the pixel shown at (x, y) is origin + x * stepX + y * stepY.
struct Walk {
    std::ptrdiff_t origin, stepX, stepY;
};
// The mapping of SourceOf as byte offsets. With 3 x 2 pixels of 3 bytes and a stride of 12, lastX
// is 6 and lastY is 12; Rotate90 gives {12, -12, 3}, so shown (1, 2) lies at 12 - 12 + 6 = 6,
// which is stored pixel (2, 0).
Walk WalkOf(Orientation o, const Bitmap& from, std::ptrdiff_t pixelBytes) {
    const auto stride = static_cast<std::ptrdiff_t>(from.stride());
    // Widened to a signed type before subtracting, since the steps and offsets built from these
    // may be negative. Both sides are at least 1 because Orient returns empty pictures early.
    const std::ptrdiff_t lastX = (std::ptrdiff_t{from.width()} - 1) * pixelBytes;
    const std::ptrdiff_t lastY = (std::ptrdiff_t{from.height()} - 1) * stride;
    switch (o) {
        case Orientation::Upright:
            return {0, pixelBytes, stride};
        case Orientation::MirrorHorizontal:
            return {lastX, -pixelBytes, stride};
        case Orientation::Rotate180:
            return {lastX + lastY, -pixelBytes, -stride};
        case Orientation::MirrorVertical:
            return {lastY, pixelBytes, -stride};
        case Orientation::Transpose:
            return {0, stride, pixelBytes};
        case Orientation::Rotate90:
            return {lastY, -stride, pixelBytes};
        case Orientation::Transverse:
            return {lastX + lastY, -stride, -pixelBytes};
        case Orientation::Rotate270:
            return {lastX, stride, -pixelBytes};
    }
    return {0, pixelBytes, stride};
}

// Whole-byte pixels, copied in square tiles so that both pictures are walked
// through the cache a few rows at a time even when rows become columns.
template <std::size_t kBytes>
void TurnBytes(const Bitmap& from, Bitmap& to, Orientation o) {
    constexpr std::uint32_t kTile = 64;
    const Walk walk = WalkOf(o, from, kBytes);
    const std::uint8_t* base = from.data();
    for (std::uint32_t y0 = 0; y0 < to.height(); y0 += kTile) {
        // The last tile in each direction is cut short: 100 rows give tiles 0..63 and 64..99.
        const std::uint32_t y1 = std::min(to.height(), y0 + kTile);
        for (std::uint32_t x0 = 0; x0 < to.width(); x0 += kTile) {
            const std::uint32_t x1 = std::min(to.width(), x0 + kTile);
            for (std::uint32_t y = y0; y < y1; ++y) {
                std::uint8_t* out = to.row(y) + std::size_t{x0} * kBytes;
                // An offset, not a pointer: a step past the last pixel may leave the picture.
                std::ptrdiff_t at =
                    walk.origin + std::ptrdiff_t{x0} * walk.stepX + std::ptrdiff_t{y} * walk.stepY;
                for (std::uint32_t x = x0; x < x1; ++x, out += kBytes, at += walk.stepX) {
                    // memcpy needs no alignment, so the same loop serves 3-byte pixels.
                    std::memcpy(out, base + at, kBytes);
                }
            }
        }
    }
}

// Palette indexes of 1 or 4 bits, high bits first.
void TurnPacked(const Bitmap& from, Bitmap& to, Orientation o, unsigned bits) {
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < to.height(); ++y) {
        std::uint8_t* out = to.row(y);
        for (std::uint32_t x = 0; x < to.width(); ++x) {
            const Source s = SourceOf(o, x, y, from.width(), from.height());
            // The leftmost pixel sits in the highest bits. With 4 bits, column 5 is in byte 2 at
            // shift 0; with 1 bit, column 10 is in byte 1 at shift 5.
            const unsigned inShift = (perByte - 1 - s.x % perByte) * bits;
            const unsigned v = (from.row(s.y)[s.x / perByte] >> inShift) & mask;
            const unsigned outShift = (perByte - 1 - x % perByte) * bits;
            // OR can only set bits, so the output rows must start zeroed; neighbouring pixels in
            // the same byte are kept.
            out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | (v << outShift));
        }
    }
}

}  // namespace

// Taken by value, so an upright or empty picture is handed back without a second pixel buffer.
Bitmap Orient(Bitmap picture, Orientation orientation) {
    if (orientation == Orientation::Upright || picture.empty()) return picture;
    const bool swap = SwapsSides(orientation);
    Bitmap turned(swap ? picture.height() : picture.width(),
                  swap ? picture.width() : picture.height(), picture.format());
    // Indexes are moved unchanged, so they need the same palette to keep their colours.
    turned.palette() = picture.palette();
    switch (picture.format()) {
        case PixelFormat::Indexed1:
            TurnPacked(picture, turned, orientation, 1);
            break;
        case PixelFormat::Indexed4:
            TurnPacked(picture, turned, orientation, 4);
            break;
        case PixelFormat::Indexed8:
            TurnBytes<1>(picture, turned, orientation);
            break;
        // Only the pixel size matters from here on; channel layout is never looked at, so both
        // 16-bit formats share one instance.
        case PixelFormat::Rgb555:
        case PixelFormat::Rgb565:
            TurnBytes<2>(picture, turned, orientation);
            break;
        case PixelFormat::Bgr24:
            TurnBytes<3>(picture, turned, orientation);
            break;
        case PixelFormat::Bgra32:
            TurnBytes<4>(picture, turned, orientation);
            break;
    }
    return turned;
}

Orientation OrientationOf(unsigned anticlockwiseQuarterTurns, Mirror mirror) {
    // Rows: quarter turns 0..3; columns: no mirror, left-right, top-bottom.
    static constexpr Orientation kTable[4][3] = {
        {Orientation::Upright, Orientation::MirrorHorizontal, Orientation::MirrorVertical},
        {Orientation::Rotate270, Orientation::Transverse, Orientation::Transpose},
        {Orientation::Rotate180, Orientation::MirrorVertical, Orientation::MirrorHorizontal},
        {Orientation::Rotate90, Orientation::Transpose, Orientation::Transverse},
    };
    // The enum value of the mirror is the column, so its order must match the table. Five turns
    // equal one, row 1; with a left-right mirror that gives Transverse, because mirroring the
    // result of Rotate270 replaces x by h - 1 - x in its source row.
    return kTable[anticlockwiseQuarterTurns % 4][static_cast<unsigned>(mirror)];
}

}  // namespace rastrel
