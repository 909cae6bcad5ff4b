/*
 * Gives the passes a uniform 3-byte row, converting only when the format requires it.
 */
#include "resample/source_rows.h"

namespace rastrel {

const std::uint8_t* RowAsBgr24(const Bitmap& source, std::uint32_t y, std::uint8_t* scratch) {
    return RowAsBgr24(source.row(y), source.width(), source.format(), source.palette(), scratch);
}

const std::uint8_t* RowAsBgr24(const std::uint8_t* row, std::uint32_t w, PixelFormat format,
                               const std::vector<PaletteEntry>& palette, std::uint8_t* scratch) {
    switch (format) {
        case PixelFormat::Bgr24:
            // The scratch buffer stays untouched here, so callers must read through the returned
            // pointer, which is valid only as long as the source row.
            return row;
        case PixelFormat::Bgra32:
            // The fourth byte is skipped, with no blending.
            for (std::size_t x = 0; x < w; ++x) {
                scratch[3 * x] = row[4 * x];
                scratch[3 * x + 1] = row[4 * x + 1];
                scratch[3 * x + 2] = row[4 * x + 2];
            }
            return scratch;
        // Every other format is looked up pixel by pixel.
        default:
            for (std::size_t x = 0; x < w; ++x) {
                const PaletteEntry p = PixelOf(row, static_cast<std::uint32_t>(x), format, palette);
                scratch[3 * x] = p.blue;
                scratch[3 * x + 1] = p.green;
                scratch[3 * x + 2] = p.red;
            }
            return scratch;
    }
}

}  // namespace rastrel
