#include "settings/services/preview_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrine::settings {

namespace {

// Halves go to the even neighbour, as all geometry of the system rounds.
int RoundSize(double value) {
    return std::max(1, static_cast<int>(std::nearbyint(value)));
}

}  // namespace

PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight,
                              PreviewScaleMode mode, PreviewAlign align, double scale) {
    PicturePlacement placement;
    if (pictureWidth <= 0 || pictureHeight <= 0) return placement;
    int width = pictureWidth;
    int height = pictureHeight;
    switch (mode) {
        case PreviewScaleMode::ActualSize:
            break;
        case PreviewScaleMode::Stretch:
            width = std::max(1, viewWidth);
            height = std::max(1, viewHeight);
            break;
        case PreviewScaleMode::FreeScale:
            width = RoundSize(pictureWidth * scale);
            height = RoundSize(pictureHeight * scale);
            break;
        case PreviewScaleMode::Fit: {
            const double fit = std::min(static_cast<double>(viewWidth) / pictureWidth,
                                        static_cast<double>(viewHeight) / pictureHeight);
            width = RoundSize(pictureWidth * fit);
            height = RoundSize(pictureHeight * fit);
            break;
        }
    }
    placement.rect.width = width;
    placement.rect.height = height;
    if (align == PreviewAlign::Center) {
        // May be negative: a picture larger than the view shows its middle.
        placement.rect.x = (viewWidth - width) / 2;
        placement.rect.y = (viewHeight - height) / 2;
    }
    placement.tiled = align == PreviewAlign::Tile;
    return placement;
}

std::uint32_t CheckerPixel(int x, int y) {
    return ((x >> 3) & 1) == ((y >> 3) & 1) ? 0xFFB0B0B0u : 0xFFFFFFFFu;
}

void FillCheckerBoard(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride) {
    if (width <= 0 || height <= 0) return;
    // The two possible rows, built once and copied into every line.
    std::vector<std::uint32_t> rows[2] = {std::vector<std::uint32_t>(width),
                                          std::vector<std::uint32_t>(width)};
    for (int x = 0; x < width; ++x) {
        rows[0][static_cast<std::size_t>(x)] = CheckerPixel(x, 0);
        rows[1][static_cast<std::size_t>(x)] = CheckerPixel(x, 8);
    }
    for (int y = 0; y < height; ++y) {
        const auto& row = rows[(y >> 3) & 1];
        std::copy(row.begin(), row.end(), pixels + static_cast<std::ptrdiff_t>(y) * stride);
    }
}

namespace {

struct Kernel {
    double radius;
    double (*weight)(double);
};

double BoxWeight(double x) {
    x = std::abs(x);
    if (x < 0.5) return 1.0;
    return x == 0.5 ? 0.5 : 0.0;
}

double LinearWeight(double x) {
    x = std::abs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double CosineWeight(double x) {
    x = std::abs(x);
    return x < 1.0 ? (std::cos(std::numbers::pi * x) + 1.0) / 2.0 : 0.0;
}

double SplineWeight(double x) {
    x = std::abs(x);
    if (x < 1.0) return (4.0 - 6.0 * x * x + 3.0 * x * x * x) / 6.0;
    if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double LanczosWeight(double x) {
    x = std::abs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

double MitchellWeight(double x) {
    constexpr double b = 1.0 / 3.0;
    constexpr double c = 1.0 / 3.0;
    x = std::abs(x);
    if (x < 1.0) {
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) /
               6.0;
    }
    if (x < 2.0) {
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.0;
    }
    return 0.0;
}

Kernel KernelOf(StretchFilter filter, bool shrinking) {
    switch (filter) {
        case StretchFilter::Draft:
            // Quick: block averages when shrinking, straight lines when enlarging.
            return shrinking ? Kernel{0.5, &BoxWeight} : Kernel{1.0, &LinearWeight};
        case StretchFilter::Linear:
            return {1.0, &LinearWeight};
        case StretchFilter::Cosine:
            return {1.0, &CosineWeight};
        case StretchFilter::Spline:
            return {2.0, &SplineWeight};
        case StretchFilter::Lanczos:
            return {3.0, &LanczosWeight};
        case StretchFilter::Mitchell:
            return {2.0, &MitchellWeight};
        case StretchFilter::Nearest:
            break;
    }
    return {0.5, &BoxWeight};
}

// For each shown position along one axis: the first source index and its weights.
struct Axis {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
};

Axis ComputeAxis(int sourceLength, int scaledLength, int start, int length, StretchFilter filter) {
    Axis axis;
    const double ratio = static_cast<double>(sourceLength) / scaledLength;
    const Kernel kernel = KernelOf(filter, ratio > 1.0);
    const double widen = std::max(1.0, ratio);
    const double support = kernel.radius * widen;
    std::vector<double> taps;
    for (int d = start; d < start + length; ++d) {
        const double centre = (d + 0.5) * ratio - 0.5;
        const int left = static_cast<int>(std::ceil(centre - support));
        const int right = static_cast<int>(std::floor(centre + support));
        const int lo = std::clamp(left, 0, sourceLength - 1);
        const int hi = std::clamp(right, 0, sourceLength - 1);
        const int tapCount = hi - lo + 1;
        taps.assign(static_cast<std::size_t>(tapCount), 0.0);
        double sum = 0.0;
        for (int s = left; s <= right; ++s) {
            const double w = kernel.weight((s - centre) / widen);
            // Beyond the edges the edge pixel repeats.
            taps[static_cast<std::size_t>(std::clamp(s, lo, hi) - lo)] += w;
            sum += w;
        }
        axis.first.push_back(lo);
        axis.offset.push_back(axis.weights.size());
        if (sum == 0.0) {
            const int nearest = std::clamp(static_cast<int>(std::floor(centre + 0.5)), lo, hi);
            axis.count.push_back(1);
            axis.first.back() = nearest;
            axis.weights.push_back(1.0f);
            continue;
        }
        axis.count.push_back(static_cast<int>(taps.size()));
        for (const double w : taps) axis.weights.push_back(static_cast<float>(w / sum));
    }
    return axis;
}

std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

void ScaleNearest(const PixelView& source, int scaledWidth, int scaledHeight,
                  const PixelRect& window, std::uint32_t* dest, std::ptrdiff_t destStride) {
    std::vector<int> columns(static_cast<std::size_t>(window.width));
    for (int i = 0; i < window.width; ++i) {
        const auto x = static_cast<std::int64_t>(window.x + i) * source.width / scaledWidth;
        columns[static_cast<std::size_t>(i)] = std::clamp(static_cast<int>(x), 0, source.width - 1);
    }
    for (int j = 0; j < window.height; ++j) {
        const auto yy = static_cast<std::int64_t>(window.y + j) * source.height / scaledHeight;
        const int y = std::clamp(static_cast<int>(yy), 0, source.height - 1);
        const std::uint32_t* row = source.pixels + static_cast<std::ptrdiff_t>(y) * source.stride;
        std::uint32_t* out = dest + static_cast<std::ptrdiff_t>(j) * destStride;
        for (int i = 0; i < window.width; ++i) {
            out[i] = row[columns[static_cast<std::size_t>(i)]] | 0xFF000000u;
        }
    }
}

}  // namespace

void ScalePicture(const PixelView& source, int scaledWidth, int scaledHeight,
                  const PixelRect& window, StretchFilter filter, std::uint32_t* dest,
                  std::ptrdiff_t destStride) {
    if (source.width <= 0 || source.height <= 0 || scaledWidth <= 0 || scaledHeight <= 0 ||
        window.width <= 0 || window.height <= 0) {
        return;
    }
    if (filter == StretchFilter::Nearest) {
        ScaleNearest(source, scaledWidth, scaledHeight, window, dest, destStride);
        return;
    }
    const Axis across = ComputeAxis(source.width, scaledWidth, window.x, window.width, filter);
    const Axis down = ComputeAxis(source.height, scaledHeight, window.y, window.height, filter);
    int rowLo = source.height;
    int rowHi = -1;
    for (std::size_t j = 0; j < down.first.size(); ++j) {
        rowLo = std::min(rowLo, down.first[j]);
        rowHi = std::max(rowHi, down.first[j] + down.count[j] - 1);
    }
    // The horizontal pass over the source rows the window needs, three channels each.
    const auto width = static_cast<std::size_t>(window.width);
    std::vector<float> across3(static_cast<std::size_t>(rowHi - rowLo + 1) * width * 3);
    for (int y = rowLo; y <= rowHi; ++y) {
        const std::uint32_t* row = source.pixels + static_cast<std::ptrdiff_t>(y) * source.stride;
        float* out = across3.data() + static_cast<std::size_t>(y - rowLo) * width * 3;
        for (std::size_t i = 0; i < width; ++i) {
            const float* w = across.weights.data() + across.offset[i];
            const std::uint32_t* p = row + across.first[i];
            float b = 0;
            float g = 0;
            float r = 0;
            for (int k = 0; k < across.count[i]; ++k) {
                b += w[k] * static_cast<float>(p[k] & 0xFF);
                g += w[k] * static_cast<float>((p[k] >> 8) & 0xFF);
                r += w[k] * static_cast<float>((p[k] >> 16) & 0xFF);
            }
            out[i * 3] = b;
            out[i * 3 + 1] = g;
            out[i * 3 + 2] = r;
        }
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(window.height); ++j) {
        const float* w = down.weights.data() + down.offset[j];
        std::uint32_t* out = dest + static_cast<std::ptrdiff_t>(j) * destStride;
        for (std::size_t i = 0; i < width; ++i) {
            float b = 0;
            float g = 0;
            float r = 0;
            for (int k = 0; k < down.count[j]; ++k) {
                const float* p =
                    across3.data() +
                    (static_cast<std::size_t>(down.first[j] - rowLo + k) * width + i) * 3;
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
            }
            out[i] = 0xFF000000u | (static_cast<std::uint32_t>(Channel(r)) << 16) |
                     (static_cast<std::uint32_t>(Channel(g)) << 8) | Channel(b);
        }
    }
}

ReducedPicture BoxReduce(const PixelView& source, int factor) {
    ReducedPicture reduced;
    if (factor < 1 || source.width <= 0 || source.height <= 0) return reduced;
    reduced.width = (source.width + factor - 1) / factor;
    reduced.height = (source.height + factor - 1) / factor;
    reduced.pixels.resize(static_cast<std::size_t>(reduced.width) *
                          static_cast<std::size_t>(reduced.height));
    const auto outWidth = static_cast<std::size_t>(reduced.width);
    std::vector<std::uint32_t> sums(outWidth * 3);
    for (int by = 0; by < reduced.height; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = by * factor;
        const int y1 = std::min(source.height, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row =
                source.pixels + static_cast<std::ptrdiff_t>(y) * source.stride;
            for (int x = 0; x < source.width; ++x) {
                const std::uint32_t p = row[x];
                std::uint32_t* s = sums.data() + static_cast<std::size_t>(x / factor) * 3;
                s[0] += p & 0xFF;
                s[1] += (p >> 8) & 0xFF;
                s[2] += (p >> 16) & 0xFF;
            }
        }
        std::uint32_t* out = reduced.pixels.data() + static_cast<std::size_t>(by) * outWidth;
        for (std::size_t bx = 0; bx < outWidth; ++bx) {
            const int x0 = static_cast<int>(bx) * factor;
            const auto n =
                static_cast<std::uint32_t>((std::min(source.width, x0 + factor) - x0) * (y1 - y0));
            const std::uint32_t* s = sums.data() + bx * 3;
            out[bx] = 0xFF000000u | (((s[2] + n / 2) / n) << 16) | (((s[1] + n / 2) / n) << 8) |
                      ((s[0] + n / 2) / n);
        }
    }
    return reduced;
}

}  // namespace kestrine::settings
