// Painting a placement: the canvas, its background and the copies of the picture.
#pragma once

#include <cstdint>

#include "core/bitmap.h"
#include "place/placement.h"
#include "resample/filters.h"

namespace rastrel {

// A colour argument as blue, green, red: 0x00BBGGRR, or 0xFF000000 plus a
// system colour index, resolved to that colour's value (this platform has no
// live system colours, so the classic defaults stand in for them).
PaletteEntry ResolveColor(std::int32_t color);

// A new 32-bit canvas, white as a fresh bitmap is.
Bitmap NewCanvas(std::uint32_t width, std::uint32_t height);

void FillCanvas(Bitmap& canvas, PaletteEntry color);

// Copies the whole picture with its top-left at (x, y), cut off at the canvas
// border; colours only (palettes looked up, alpha made opaque, no blending).
void CopyPicture(Bitmap& canvas, const Bitmap& picture, std::int64_t x, std::int64_t y);

// One row of blue-green-red bytes of a picture `width` wide placed at x on
// canvas row y (which is on the canvas), cut at the canvas border.
void CopyBgr24Row(Bitmap& canvas, const std::uint8_t* in, std::int64_t width, std::int64_t x,
                  std::uint32_t y);

// Paints `placement` on a canvas of the given size. The result is the canvas,
// or for a thumbnail stretch the resampled picture itself. `filter` is only
// consulted when the placement resamples; an unknown one raises an error.
// The picture is taken over so that it can be released once resampled.
Bitmap PaintPlacement(std::uint32_t canvasW, std::uint32_t canvasH, Bitmap picture,
                      const Placement& placement, std::int32_t filter, std::int32_t backColor);

}  // namespace rastrel
