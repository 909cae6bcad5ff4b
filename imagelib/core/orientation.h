// Turning a picture as an orientation tag asks. The eight values are those of
// the Orientation tag of TIFF 6.0 and EXIF: each says where the stored first
// row and first column belong on the screen.
#pragma once

#include <cstdint>

#include "core/bitmap.h"

namespace rastrel {

enum class Orientation : std::uint8_t {
    Upright = 1,           // as stored
    MirrorHorizontal = 2,  // left and right exchanged
    Rotate180 = 3,
    MirrorVertical = 4,  // top and bottom exchanged
    Transpose = 5,       // first row becomes the left column, first column the top row
    Rotate90 = 6,        // turned a quarter clockwise to be seen
    Transverse = 7,      // first row becomes the right column, first column the bottom row
    Rotate270 = 8,       // turned a quarter anticlockwise to be seen
};

// The picture as it is meant to be seen; 5 to 8 exchange width and height.
// Palette and format stay as they are.
Bitmap Orient(Bitmap picture, Orientation orientation);

// The HEIF transformations as one orientation: `anticlockwiseQuarterTurns`
// (irot, taken modulo 4) first, then the mirror (imir).
enum class Mirror : std::uint8_t { None, LeftRight, TopBottom };
Orientation OrientationOf(unsigned anticlockwiseQuarterTurns, Mirror mirror);

}  // namespace rastrel
