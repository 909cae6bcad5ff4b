// Strip decompressors of the TIFF reader. Each writes at most out.size() bytes
// (the strip's expected size) and returns how many it wrote; damaged data end
// the strip early instead of raising, so the rest of the strip stays zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rastrel::tiff {

std::size_t UnpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// Both bit orders: most significant bit first with the early code-width change
// (TIFF 6.0), and the older least-significant-first variant, recognised by its
// first two bytes.
std::size_t DecodeLzw(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

std::size_t Inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// ThunderScan 4-bit: rows of `width` 4-bit pixels, high nibble first.
std::size_t DecodeThunderScan(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                              std::uint32_t width);

// Undoes horizontal differencing (predictor 2) in place on one row of
// `samplesPerRow` samples, each pixel `samplesPerPixel` samples of 8 or 16 bits.
void UndoHorizontalPredictor(std::uint8_t* row, std::size_t samplesPerRow, int samplesPerPixel,
                             int bitsPerSample, bool bigEndian);

// Fill order 2: the bits of every byte of `in` reversed into `out` (as many bytes).
void ReverseBits(std::span<const std::uint8_t> in, std::uint8_t* out);

enum class CcittMode { ModifiedHuffman, RleWord, Group3OneD };

// Bilevel rows of `width` pixels, `rowBytes` bytes each: white runs give 0 bits,
// black runs 1 bits (the photometric interpretation says what the bits mean).
// `reversedBits`: fill order 2. `byteAlignedEol`: Group 3 rows padded so that
// each EOL ends on a byte boundary.
std::size_t DecodeCcitt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                        std::uint32_t width, std::size_t rowBytes, CcittMode mode,
                        bool reversedBits, bool byteAlignedEol);

}  // namespace rastrel::tiff
