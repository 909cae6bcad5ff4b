#include "resample/source_rows.h"

namespace rastrel {

const std::uint8_t* RowAsBgr24(const Bitmap& source, std::uint32_t y, std::uint8_t* scratch) {
    const std::uint8_t* row = source.row(y);
    const std::uint32_t w = source.width();
    switch (source.format()) {
        case PixelFormat::Bgr24:
            return row;
        case PixelFormat::Bgra32:
            for (std::size_t x = 0; x < w; ++x) {
                scratch[3 * x] = row[4 * x];
                scratch[3 * x + 1] = row[4 * x + 1];
                scratch[3 * x + 2] = row[4 * x + 2];
            }
            return scratch;
        default:
            for (std::size_t x = 0; x < w; ++x) {
                const PaletteEntry p = PixelAt(source, static_cast<std::uint32_t>(x), y);
                scratch[3 * x] = p.blue;
                scratch[3 * x + 1] = p.green;
                scratch[3 * x + 2] = p.red;
            }
            return scratch;
    }
}

}  // namespace rastrel
