/*
 * Turns rows of raw picture samples into palette indices, grey levels or blue-green-red pixels,
 * and builds the palettes that go with them. Source, target, colour weights and gamma are set
 * first and then hold for the rows that follow. A row is either handled by a short cut for common
 * 8-bit layouts or spread into samples_, one 16-bit value a sample, and written out by EmitRow;
 * interleaved and planar data meet in that buffer. Because the buffer belongs to the object, one
 * object converts one row at a time. Palettes take up gamma when they are built, so SetGamma has
 * to come before them.
 */
#include "readers/color_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace rastrel {
namespace {

// Rounds to the nearest byte, with halves going up: 254.5 gives 255. The limits are tested before
// lround, so infinities and huge values never reach the integer conversion.
std::uint8_t ClampByte(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

// Nearest integer, halves to the even neighbour, independent of the FPU mode.
double RoundHalfEven(double x) {
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1.0;
    if (d < 0.5) return f;
    // An exact half goes to the even side: 2.5 stays at 2 because 2 is even, while 3.5 has the odd
    // floor 3 and becomes 4.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// Linear light to the sRGB curve, both on a 0 to 1 scale. Negative input takes the straight-line
// branch and stays negative, which keeps it away from pow, where a fractional exponent would give
// NaN; ClampByte later turns it into 0.
double SrgbCompand(double linear) {
    if (linear <= 0.0031308) return 12.92 * linear;
    return 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Writes pixel x of a packed row, leftmost pixel in the highest bits. Only the bits of x's own
// pixel change, so neighbours already written survive, and so do the padding bits at the end of
// the row. Values too wide for the depth lose their upper bits without being scaled.
void PutPixel(std::uint8_t* t, std::uint32_t x, int targetBits, unsigned v) {
    switch (targetBits) {
        case 1: {
            // Pixel 10, for example, lies in byte 1 under the mask 0x80 >> 2 = 0x20.
            const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
            if (v & 1) {
                t[x >> 3] = static_cast<std::uint8_t>(t[x >> 3] | bit);
            } else {
                t[x >> 3] = static_cast<std::uint8_t>(t[x >> 3] & ~bit);
            }
            break;
        }
        case 4: {
            std::uint8_t& b = t[x >> 1];
            if (x & 1) {
                b = static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
            } else {
                b = static_cast<std::uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
            }
            break;
        }
        default:
            t[x] = static_cast<std::uint8_t>(v);
    }
}

// Red-green-blue to blue-green-red, four pixels a step through 32-bit words
// where the row is long enough.
void SwapRgbRows(const std::uint8_t* s, std::uint8_t* t, std::uint32_t width) {
    std::uint32_t x = 0;
    // A width of 10 takes two steps of four pixels here and leaves two pixels to the loop below.
    // The twelve bytes are gathered in px before any is stored, so the step also works when source
    // and target are the same row.
    for (; x + 4 <= width; x += 4, s += 12, t += 12) {
        std::uint8_t px[12];
        px[0] = s[2], px[1] = s[1], px[2] = s[0];
        px[3] = s[5], px[4] = s[4], px[5] = s[3];
        px[6] = s[8], px[7] = s[7], px[8] = s[6];
        px[9] = s[11], px[10] = s[10], px[11] = s[9];
        std::memcpy(t, px, 12);
    }
    for (; x < width; ++x, s += 3, t += 3) {
        const std::uint8_t r = s[0], g = s[1], b = s[2];
        t[0] = b;
        t[1] = g;
        t[2] = r;
    }
}

}  // namespace

int ChannelCount(ColorScheme scheme) {
    switch (scheme) {
        case ColorScheme::Indexed:
        case ColorScheme::Grey:
            return 1;
        case ColorScheme::GreyAlpha:
            return 2;
        case ColorScheme::RGBA:
        case ColorScheme::BGRA:
        case ColorScheme::CMYK:
            return 4;
        default:
            // The remaining schemes, RGB, BGR, CMY, CIELab, YCbCr and PhotoYCC, have three
            // channels.
            return 3;
    }
}

// Starts with a table that maps each value to itself. ConvertRow looks bytes up in it without
// asking whether gamma is on, so the identity must be in place until SetGamma replaces it.
TColorManager::TColorManager() {
    for (int i = 0; i < 256; ++i) gamma_[i] = static_cast<std::uint8_t>(i);
}

void TColorManager::SetSource(ColorScheme scheme, int bitsPerSample, int samplesPerPixel,
                              bool bigEndian) {
    // The upper limit of 16 lets a sample fit an element of samples_ and a packed sample fit the
    // three-byte window of the unpacking code. The checks all come before the first assignment, so
    // a refused layout leaves the previous one in force.
    if (bitsPerSample < 1 || bitsPerSample > 16) {
        throw std::invalid_argument("bits per sample out of range");
    }
    const int channels = ChannelCount(scheme);
    if (samplesPerPixel == 0) samplesPerPixel = channels;
    // EmitRow reads as many samples of a pixel as the scheme has channels, so fewer would make it
    // read into the next pixel or past the row. More are allowed and serve only as the distance
    // between pixels.
    if (samplesPerPixel < channels || samplesPerPixel > 64) {
        throw std::invalid_argument("too few samples per pixel for the scheme");
    }
    sourceScheme_ = scheme;
    sourceBits_ = bitsPerSample;
    sourceSamples_ = samplesPerPixel;
    bigEndian_ = bigEndian;
}

void TColorManager::SetTarget(ColorScheme scheme, int bitsPerSample) {
    const bool indexed = scheme == ColorScheme::Indexed || scheme == ColorScheme::Grey;
    const bool colour = scheme == ColorScheme::BGR || scheme == ColorScheme::BGRA;
    if (!indexed && !colour) throw std::invalid_argument("unsupported target scheme");
    if (indexed && bitsPerSample != 1 && bitsPerSample != 4 && bitsPerSample != 8) {
        throw std::invalid_argument("unsupported target depth");
    }
    targetScheme_ = scheme;
    // The depth argument counts for indexed and grey targets only; colour targets are set to 8
    // bits a component whatever was passed.
    targetBits_ = colour ? 8 : bitsPerSample;
}

void TColorManager::SetYCbCrCoefficients(double red, double green, double blue) {
    // Degenerate weights would divide by zero; keep the defaults then.
    if (!(green > 1e-6) || !(red >= 0.0) || !(blue >= 0.0)) return;
    // The three weights change together or not at all. Green is the one that must be above zero
    // because the conversions divide by it; the negated comparisons also turn away NaN.
    lumaRed_ = red;
    lumaGreen_ = green;
    lumaBlue_ = blue;
}

void TColorManager::SetYCbCrReference(const std::array<double, 6>& blackWhite) {
    // All three pairs are checked before anything is stored, so one bad pair leaves the whole
    // earlier range in force. White must be at least 1 above black, and the finite test stops an
    // infinite white from making a scale of 0.
    for (std::size_t i = 0; i < 6; i += 2) {
        if (!std::isfinite(blackWhite[i]) || !std::isfinite(blackWhite[i + 1]) ||
            !(blackWhite[i + 1] - blackWhite[i] >= 1.0)) {
            return;
        }
    }
    yBlack_ = blackWhite[0];
    // With black 16 and white 235 the scale is 255 / 219, so a luma sample of 235 becomes 255 and
    // one of 16 becomes 0. Chroma is stretched to 127 instead, since it swings to both sides of
    // its black value.
    yScale_ = 255.0 / (blackWhite[1] - blackWhite[0]);
    cbBlack_ = blackWhite[2];
    cbScale_ = 127.0 / (blackWhite[3] - blackWhite[2]);
    crBlack_ = blackWhite[4];
    crScale_ = 127.0 / (blackWhite[5] - blackWhite[4]);
}

void TColorManager::SetGamma(double fileGamma, double displayGamma) {
    if (!(fileGamma > 0.0)) fileGamma = 1.0;
    // The exponent is held as a 32-bit float on purpose: the table must match
    // that precision, not a double one.
    const float exponent = static_cast<float>(1.0 / (fileGamma * displayGamma));
    // With file gamma 1.0 and display gamma 2.2 the exponent is about 0.4545, and entry 64 becomes
    // 136. Entries 0 and 255 keep their values for any positive finite exponent.
    for (int i = 0; i < 256; ++i) {
        const double v = std::pow(i / 255.0, static_cast<double>(exponent)) * 255.0;
        gamma_[i] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(v), 0.0, 255.0));
    }
    gammaOn_ = true;
}

PixelFormat TColorManager::TargetPixelFormat() const {
    switch (targetScheme_) {
        case ColorScheme::BGR:
            return PixelFormat::Bgr24;
        case ColorScheme::BGRA:
            return PixelFormat::Bgra32;
        default:
            // Grey targets have no format of their own: they are indexed bitmaps, and their levels
            // come from the palette the reader sets.
            return targetBits_ == 1   ? PixelFormat::Indexed1
                   : targetBits_ == 4 ? PixelFormat::Indexed4
                                      : PixelFormat::Indexed8;
    }
}

std::size_t TColorManager::SourceRowBytes(std::uint32_t width) const {
    // Worked out in 64 bits, as width times samples times bits can exceed 32. Ten pixels of three
    // 1-bit samples are 30 bits and take 4 bytes.
    const std::uint64_t bits = std::uint64_t{width} * sourceSamples_ * sourceBits_;
    return static_cast<std::size_t>((bits + 7) / 8);
}

std::uint8_t TColorManager::ToByte(std::uint32_t v) const {
    if (sourceBits_ == 8) return static_cast<std::uint8_t>(v);
    if (sourceBits_ == 16) return Reduce16(v);
    // Full scale maps to 255 at each depth: with 5 bits, 31 gives 255 and 17 gives 17 * 255 / 31 =
    // 139. Limiting v to max keeps the result within a byte.
    const std::uint32_t max = (1u << sourceBits_) - 1;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(v, max) * 255u / max);
}

// Spreads one interleaved row into samples_ without scaling anything, extra samples included, so
// that EmitRow can step from pixel to pixel by the sample count.
void TColorManager::UnpackRow(const std::uint8_t* source, std::uint32_t width) {
    const std::size_t n = std::size_t{width} * sourceSamples_;
    samples_.resize(n);
    if (sourceBits_ == 8) {
        std::copy(source, source + n, samples_.begin());
    } else if (sourceBits_ == 16) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t a = source[2 * i], b = source[2 * i + 1];
            samples_[i] = static_cast<std::uint16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
        }
    } else {
        std::uint64_t bitPos = 0;
        const unsigned bits = static_cast<unsigned>(sourceBits_);
        for (std::size_t i = 0; i < n; ++i, bitPos += bits) {
            // Gather up to 16 bits spanning at most three bytes.
            const std::size_t byte = static_cast<std::size_t>(bitPos >> 3);
            const unsigned shift = static_cast<unsigned>(bitPos & 7);
            // Stopping at the byte that holds the sample's last bit, rather than always taking
            // three, keeps the last sample of a row from reading beyond the row's end.
            const std::size_t last = static_cast<std::size_t>((bitPos + bits - 1) >> 3);
            std::uint32_t window = 0;
            for (std::size_t k = byte; k <= last; ++k) window = (window << 8) | source[k];
            const unsigned windowBits = static_cast<unsigned>(last - byte + 1) * 8;
            // The third 3-bit sample starts at bit 6 and spans bytes 0 and 1: the 16-bit window
            // moves right by 16 - 6 - 3 = 7, and the mask drops the earlier samples' bits.
            samples_[i] = static_cast<std::uint16_t>((window >> (windowBits - shift - bits)) &
                                                     ((1u << bits) - 1));
        }
    }
}

// Writes the row held in samples_, which UnpackRow or ConvertPlanar must have filled for the same
// width and source layout.
void TColorManager::EmitRow(std::uint8_t* target, std::uint32_t width) {
    const std::size_t spp = static_cast<std::size_t>(sourceSamples_);
    const std::uint16_t* s = samples_.data();
    const bool indexedTarget =
        targetScheme_ == ColorScheme::Indexed || targetScheme_ == ColorScheme::Grey;
    const bool colourSource = sourceScheme_ != ColorScheme::Indexed &&
                              sourceScheme_ != ColorScheme::Grey &&
                              sourceScheme_ != ColorScheme::GreyAlpha;

    if (indexedTarget && !colourSource) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned v = s[x * spp];
            // Narrow values are deliberately not stretched: a 4-bit 15 stays 15 in an 8-bit
            // target, because it selects entry 15 of a palette built for the source depth.
            if (sourceBits_ > 8) v = ToByte(v);
            PutPixel(target, x, targetBits_, v);
        }
        return;
    }
    // Colour for an index can only come from a palette, and this class keeps none, so the
    // combination is refused before any pixel is written.
    if (!indexedTarget && sourceScheme_ == ColorScheme::Indexed) {
        throw std::logic_error("indexed data need an indexed target");
    }

    const bool alphaOut = targetScheme_ == ColorScheme::BGRA;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t* p = s + x * spp;
        std::uint8_t r = 0, g = 0, b = 0, a = 255;
        switch (sourceScheme_) {
            case ColorScheme::Grey:
                r = g = b = ToByte(p[0]);
                break;
            case ColorScheme::GreyAlpha:
                r = g = b = ToByte(p[0]);
                a = ToByte(p[1]);
                break;
            case ColorScheme::RGB:
            case ColorScheme::RGBA:
                r = ToByte(p[0]);
                g = ToByte(p[1]);
                b = ToByte(p[2]);
                if (sourceScheme_ == ColorScheme::RGBA) a = ToByte(p[3]);
                break;
            case ColorScheme::BGR:
            case ColorScheme::BGRA:
                b = ToByte(p[0]);
                g = ToByte(p[1]);
                r = ToByte(p[2]);
                if (sourceScheme_ == ColorScheme::BGRA) a = ToByte(p[3]);
                break;
            case ColorScheme::CMY:
                r = static_cast<std::uint8_t>(255 - ToByte(p[0]));
                g = static_cast<std::uint8_t>(255 - ToByte(p[1]));
                b = static_cast<std::uint8_t>(255 - ToByte(p[2]));
                break;
            case ColorScheme::CMYK: {
                // Ink values count down from white, so each is inverted and then dimmed by the
                // inverted black. Adding 127 rounds the division: cyan 55 and black 55 give 200 *
                // 200 / 255 = 157, where truncation would give 156.
                const unsigned k = 255u - ToByte(p[3]);
                r = static_cast<std::uint8_t>(((255u - ToByte(p[0])) * k + 127) / 255);
                g = static_cast<std::uint8_t>(((255u - ToByte(p[1])) * k + 127) / 255);
                b = static_cast<std::uint8_t>(((255u - ToByte(p[2])) * k + 127) / 255);
                break;
            }
            case ColorScheme::CIELab: {
                double lightness, aa, bb;
                // Sixteen-bit a and b are signed with 256 steps to a unit, so 0xF600 means -10.
                // They are read straight from the sample because reducing them with ToByte first
                // would treat the sign bit as magnitude.
                if (sourceBits_ == 16) {
                    lightness = p[0] * 100.0 / 65535.0;
                    aa = static_cast<std::int16_t>(p[1]) / 256.0;
                    bb = static_cast<std::int16_t>(p[2]) / 256.0;
                } else {
                    lightness = ToByte(p[0]) * 100.0 / 255.0;
                    aa = static_cast<std::int8_t>(ToByte(p[1]));
                    bb = static_cast<std::int8_t>(ToByte(p[2]));
                }
                const double fy = (lightness + 16.0) / 116.0;
                const double fx = fy + aa / 500.0, fz = fy - bb / 200.0;
                // Undoes the cube-root curve of CIELab. Below 6/29 the curve is a straight line,
                // and the two branches meet there at about 0.00886.
                auto finv = [](double t) {
                    constexpr double d = 6.0 / 29.0;
                    return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0);
                };
                // D65 reference white.
                const double X = 0.95047 * finv(fx), Y = finv(fy), Z = 1.08883 * finv(fz);
                // Lab can describe colours outside sRGB, so these linear values may fall below 0
                // or above 1; ClampByte brings them into range after the curve is applied.
                const double lr = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
                const double lg = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
                const double lb = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
                r = ClampByte(255.0 * SrgbCompand(lr));
                g = ClampByte(255.0 * SrgbCompand(lg));
                b = ClampByte(255.0 * SrgbCompand(lb));
                break;
            }
            case ColorScheme::YCbCr: {
                const double y = (ToByte(p[0]) - yBlack_) * yScale_;
                const double cb = (ToByte(p[1]) - cbBlack_) * cbScale_;
                const double cr = (ToByte(p[2]) - crBlack_) * crScale_;
                const double rd = y + cr * (2.0 - 2.0 * lumaRed_);
                const double bd = y + cb * (2.0 - 2.0 * lumaBlue_);
                // Green is what remains of the luma once the red and blue shares are taken out, so
                // it needs the unclamped rd and bd. With the default settings, Y 100, Cb 128 and
                // Cr 178 give red 170.1, blue 100 and green 64.3.
                const double gd = (y - lumaBlue_ * bd - lumaRed_ * rd) / lumaGreen_;
                r = ClampByte(rd);
                g = ClampByte(gd);
                b = ClampByte(bd);
                break;
            }
            case ColorScheme::PhotoYCC: {
                const double y = 1.3584 * ToByte(p[0]);
                // C1 of 156 and C2 of 137 are the neutral point: both differences vanish and, with
                // weights that sum to 1, the pixel is grey.
                const double c1 = 2.2179 * (ToByte(p[1]) - 156.0);
                const double c2 = 1.8215 * (ToByte(p[2]) - 137.0);
                const double rd = y + c2, bd = y + c1;
                const double gd = (y - lumaRed_ * rd - lumaBlue_ * bd) / lumaGreen_;
                r = ClampByte(rd);
                g = ClampByte(gd);
                b = ClampByte(bd);
                break;
            }
            case ColorScheme::Indexed:
                break;
        }
        if (indexedTarget) {
            // Colour data into a grey image: luminance, 8 bits.
            const double lum = 0.299 * r + 0.587 * g + 0.114 * b;
            // The top bits of the 8-bit luminance are kept: pure red gives 76, stored as 4 in a
            // 4-bit target. The palette must therefore match the target depth here, not the source
            // depth. Gamma is left to that palette; applying it here too would count it twice.
            PutPixel(target, x, targetBits_, ClampByte(lum) >> (8 - targetBits_));
            continue;
        }
        std::uint8_t* t = target + std::size_t{x} * (alphaOut ? 4 : 3);
        t[0] = G(b);
        t[1] = G(g);
        t[2] = G(r);
        if (alphaOut) t[3] = a;
    }
}

void TColorManager::ConvertRow(const std::uint8_t* source, std::uint8_t* target,
                               std::uint32_t width) {
    // The common 8-bit layouts go straight through.
    if (sourceBits_ == 8) {
        const std::uint8_t* s = source;
        const auto spp = static_cast<std::size_t>(sourceSamples_);
        if (sourceScheme_ == ColorScheme::RGB && targetScheme_ == ColorScheme::BGR) {
            // SwapRgbRows moves three source bytes a pixel, so rows with extra samples take the
            // loop below, as do rows that need gamma.
            if (!gammaOn_ && spp == 3) {
                SwapRgbRows(s, target, width);
                return;
            }
            const std::uint8_t* g = gamma_.data();
            for (std::uint32_t x = 0; x < width; ++x, s += spp, target += 3) {
                const std::uint8_t r = s[0], gr = s[1], b = s[2];
                target[0] = g[b];
                target[1] = g[gr];
                target[2] = g[r];
            }
            return;
        }
        if (sourceScheme_ == ColorScheme::RGBA && targetScheme_ == ColorScheme::BGRA) {
            const std::uint8_t* g = gamma_.data();
            for (std::uint32_t x = 0; x < width; ++x, s += spp, target += 4) {
                const std::uint8_t r = s[0], gr = s[1], b = s[2], a = s[3];
                target[0] = g[b];
                target[1] = g[gr];
                target[2] = g[r];
                target[3] = a;
            }
            return;
        }
        // A plain copy is right only when source and target are both one byte a pixel; 1-bit and
        // 4-bit targets have to be packed by PutPixel.
        if ((sourceScheme_ == ColorScheme::Indexed || sourceScheme_ == ColorScheme::Grey) &&
            spp == 1 && targetBits_ == 8 &&
            (targetScheme_ == ColorScheme::Indexed || targetScheme_ == ColorScheme::Grey)) {
            std::copy(source, source + width, target);
            return;
        }
    }
    UnpackRow(source, width);
    EmitRow(target, width);
}

// Weaves the planes into samples_ in the order UnpackRow would leave them, then shares EmitRow. A
// plane is needed for each sample of a pixel, extra ones included, although EmitRow skips those;
// planes beyond that number are ignored.
void TColorManager::ConvertPlanar(std::span<const std::uint8_t* const> planes, std::uint8_t* target,
                                  std::uint32_t width) {
    const std::size_t spp = static_cast<std::size_t>(sourceSamples_);
    if (planes.size() < spp) throw std::invalid_argument("too few planes");
    const std::size_t n = std::size_t{width} * spp;
    samples_.resize(n);
    const unsigned bits = static_cast<unsigned>(sourceBits_);
    for (std::size_t c = 0; c < spp; ++c) {
        const std::uint8_t* plane = planes[c];
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v;
            if (bits == 8) {
                v = plane[x];
            } else if (bits == 16) {
                const std::uint8_t a = plane[2 * std::size_t{x}], b = plane[2 * std::size_t{x} + 1];
                v = bigEndian_ ? (a << 8) | b : (b << 8) | a;
            } else {
                // The position is counted afresh for each plane, since a plane's row starts on its
                // own byte boundary.
                const std::uint64_t bitPos = std::uint64_t{x} * bits;
                const std::size_t byte = static_cast<std::size_t>(bitPos >> 3);
                const std::size_t last = static_cast<std::size_t>((bitPos + bits - 1) >> 3);
                std::uint32_t window = 0;
                for (std::size_t k = byte; k <= last; ++k) window = (window << 8) | plane[k];
                const unsigned windowBits = static_cast<unsigned>(last - byte + 1) * 8;
                v = (window >> (windowBits - static_cast<unsigned>(bitPos & 7) - bits)) &
                    ((1u << bits) - 1);
            }
            // With three samples a pixel, channel 1 of pixel 2 goes to element 2 * 3 + 1 = 7.
            samples_[x * spp + c] = static_cast<std::uint16_t>(v);
        }
    }
    EmitRow(target, width);
}

std::vector<PaletteEntry> TColorManager::GreyscalePalette(int bits, bool minIsWhite) const {
    // The clamp lets a reader pass its source depth as it is: 16 bits gives the 256 entries that
    // samples reduced to 8 bits need.
    std::vector<PaletteEntry> pal = GreyPalette(std::clamp(bits, 1, 8), minIsWhite);
    for (PaletteEntry& e : pal) {
        e.red = G(e.red);
        e.green = G(e.green);
        e.blue = G(e.blue);
    }
    return pal;
}

std::vector<PaletteEntry> TColorManager::ColorPalette(std::span<const std::uint8_t> map,
                                                      std::size_t count, PaletteLayout layout,
                                                      int bitsPerComponent) const {
    const std::size_t width = bitsPerComponent == 16 ? 2 : 1;
    // Limiting count first keeps the size product small enough not to overflow. A count of 0
    // passes and gives an empty palette.
    if (count > 65536 || map.size() < count * 3 * width) {
        throw std::invalid_argument("colour map too short");
    }
    // The index counts components, not bytes, so the layouts below are the same for 8-bit and
    // 16-bit maps.
    auto component = [&](std::size_t index) -> std::uint8_t {
        if (width == 1) return map[index];
        const std::uint8_t a = map[2 * index], b = map[2 * index + 1];
        return Reduce16(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    };
    std::vector<PaletteEntry> pal(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t r, g, b;
        switch (layout) {
            case PaletteLayout::Planar:
                // In a planar map of 256 entries, entry 5 has its red at 5, its green at 261 and
                // its blue at 517.
                r = component(i);
                g = component(count + i);
                b = component(2 * count + i);
                break;
            case PaletteLayout::BGR:
                b = component(3 * i);
                g = component(3 * i + 1);
                r = component(3 * i + 2);
                break;
            default:
                r = component(3 * i);
                g = component(3 * i + 1);
                b = component(3 * i + 2);
        }
        pal[i] = {G(b), G(g), G(r), 0};
    }
    return pal;
}

}  // namespace rastrel
