#include "platform/wallpaper/monitor_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <zlib.h>

#include "common/atomic_file.h"

namespace kestrine::platform {
namespace {

// The same bound the bitmap reader keeps: 1 GiB of pixels.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

void put32(std::string& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = char(uint8_t(v >> (8 * i)));
}

void appendBig32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += char(uint8_t(v >> (8 * i)));
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBig32(out, uint32_t(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    appendBig32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                                    uInt(out.size() - start))));
}

// The picture files are replaced whole, so the desktop never loads half of one.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& error) {
    try {
        WriteFileAtomically(path, bytes);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool isCanvas(const DesktopPictures& pictures, const std::string& path) {
    return std::any_of(pictures.monitors.begin(), pictures.monitors.end(),
                       [&](const MonitorPicture& m) { return m.canvas == path; });
}

}  // namespace

const BmpPixels* CanvasFiles::get(const std::string& path, std::string& error) {
    auto found = read_.find(path);
    if (found != read_.end()) return &found->second;
    std::optional<BmpPixels> pixels = readBmpFile(path, error);
    if (!pixels) return nullptr;
    return &read_.emplace(path, std::move(*pixels)).first->second;
}

std::optional<BmpPixels> composeMonitors(const DesktopPictures& pictures, uint32_t width,
                                         uint32_t height, int32_t originX, int32_t originY,
                                         CanvasFiles& canvases, std::string& error) {
    if (width == 0 || height == 0 || uint64_t(width) * height > kMaxPixels) {
        error = "desktop picture size out of range";
        return std::nullopt;
    }
    BmpPixels out;
    out.width = width;
    out.height = height;
    out.rows.assign(std::size_t(width) * height, 0);
    // The primary comes first in the list and is painted last.
    for (auto m = pictures.monitors.rbegin(); m != pictures.monitors.rend(); ++m) {
        const BmpPixels* canvas = canvases.get(m->canvas, error);
        if (!canvas) return std::nullopt;
        // The monitor's rectangle, cut to what both pictures hold.
        int64_t srcX = m->canvasX, srcY = m->canvasY;
        int64_t dstX = int64_t(m->bounds.left) - originX, dstY = int64_t(m->bounds.top) - originY;
        int64_t w = m->bounds.width(), h = m->bounds.height();
        const int64_t cutX = std::max({int64_t(0), -srcX, -dstX});
        const int64_t cutY = std::max({int64_t(0), -srcY, -dstY});
        srcX += cutX, dstX += cutX, w -= cutX;
        srcY += cutY, dstY += cutY, h -= cutY;
        w = std::min({w, int64_t(canvas->width) - srcX, int64_t(width) - dstX});
        h = std::min({h, int64_t(canvas->height) - srcY, int64_t(height) - dstY});
        for (int64_t y = 0; y < h; ++y) {
            const uint32_t* from =
                canvas->rows.data() + std::size_t(srcY + y) * canvas->width + std::size_t(srcX);
            std::copy(from, from + w,
                      out.rows.data() + std::size_t(dstY + y) * width + std::size_t(dstX));
        }
    }
    return out;
}

bool writeBmpFile(const std::string& path, const BmpPixels& pixels, std::string& error) {
    const std::size_t image = std::size_t(pixels.width) * pixels.height * 4;
    std::string bytes(54 + image, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, uint32_t(54 + image));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, pixels.width);
    put32(bytes, 22, pixels.height);
    put32(bytes, 26, 1 | (32u << 16));
    put32(bytes, 34, uint32_t(image));
    std::size_t at = 54;
    for (uint32_t y = pixels.height; y-- > 0;) {
        const uint32_t* row = pixels.rows.data() + std::size_t(y) * pixels.width;
        for (uint32_t x = 0; x < pixels.width; ++x, at += 4) put32(bytes, at, row[x] | 0xFF000000u);
    }
    return writeWhole(path, bytes, error);
}

bool writePngFile(const std::string& path, const BmpPixels& pixels, std::string& error) {
    if (pixels.width == 0 || pixels.height == 0 ||
        uint64_t(pixels.width) * pixels.height > kMaxPixels) {
        error = "picture size out of range";
        return false;
    }
    // Each row: filter 0 (none), then red, green, blue.
    const std::size_t rowBytes = 1 + std::size_t(pixels.width) * 3;
    std::string raw(rowBytes * pixels.height, '\0');
    for (uint32_t y = 0; y < pixels.height; ++y) {
        char* out = raw.data() + std::size_t(y) * rowBytes + 1;
        const uint32_t* row = pixels.rows.data() + std::size_t(y) * pixels.width;
        for (uint32_t x = 0; x < pixels.width; ++x) {
            *out++ = char(uint8_t(row[x] >> 16));
            *out++ = char(uint8_t(row[x] >> 8));
            *out++ = char(uint8_t(row[x]));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    // The fastest level: the file is read once, by a program on this machine.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 1) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }
    packed.resize(packedSize);
    std::string header;
    appendBig32(header, pixels.width);
    appendBig32(header, pixels.height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string bytes("\x89PNG\r\n\x1A\n", 8);
    appendChunk(bytes, "IHDR", header);
    appendChunk(bytes, "IDAT", packed);
    appendChunk(bytes, "IEND", "");
    return writeWhole(path, bytes, error);
}

bool writeOwnFile(const DesktopPictures& pictures, const MonitorPicture& monitor,
                  CanvasFiles& canvases, std::string& error) {
    if (monitor.ownFile == monitor.canvas) return true;
    DesktopPictures alone = pictures;
    alone.monitors = {monitor};
    std::optional<BmpPixels> cut =
        composeMonitors(alone, uint32_t(monitor.bounds.width()), uint32_t(monitor.bounds.height()),
                        monitor.bounds.left, monitor.bounds.top, canvases, error);
    return cut && writeBmpFile(monitor.ownFile, *cut, error);
}

namespace {

// A monitor's own canvas holds its pixels; where a desktop lays monitors out
// in logical pixels, a scaled one holds more than its place there.
bool ownCanvas(const MonitorPicture& m) {
    return m.ownFile == m.canvas && m.canvasX == 0 && m.canvasY == 0;
}

// The monitors on a picture of the bounding box at `density` pixels to a unit
// of the layout, each canvas resampled (nearest pixel) into its place.
std::optional<BmpPixels> composeDense(const DesktopPictures& pictures, const MonitorRect& box,
                                      double density, CanvasFiles& canvases, std::string& error) {
    const auto at = [density](int64_t v) { return int64_t(std::floor(double(v) * density)); };
    const int64_t width = at(box.width()), height = at(box.height());
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) {
        error = "desktop picture size out of range";
        return std::nullopt;
    }
    BmpPixels out;
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.rows.assign(std::size_t(width) * std::size_t(height), 0);
    // The primary comes first in the list and is painted last.
    for (auto m = pictures.monitors.rbegin(); m != pictures.monitors.rend(); ++m) {
        const BmpPixels* canvas = canvases.get(m->canvas, error);
        if (!canvas) return std::nullopt;
        const bool own = ownCanvas(*m);
        const int64_t srcX = m->canvasX, srcY = m->canvasY;
        const int64_t srcW = own ? canvas->width : m->bounds.width();
        const int64_t srcH = own ? canvas->height : m->bounds.height();
        const int64_t left = at(m->bounds.left - box.left), top = at(m->bounds.top - box.top);
        const int64_t right = std::min(at(m->bounds.right - box.left), width);
        const int64_t bottom = std::min(at(m->bounds.bottom - box.top), height);
        if (right <= left || bottom <= top || srcW <= 0 || srcH <= 0) continue;
        for (int64_t y = std::max<int64_t>(top, 0); y < bottom; ++y) {
            const int64_t sy = srcY + (y - top) * srcH / (bottom - top);
            if (sy < 0 || sy >= int64_t(canvas->height)) continue;
            for (int64_t x = std::max<int64_t>(left, 0); x < right; ++x) {
                const int64_t sx = srcX + (x - left) * srcW / (right - left);
                if (sx < 0 || sx >= int64_t(canvas->width)) continue;
                out.rows[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    canvas->rows[std::size_t(sy) * canvas->width + std::size_t(sx)];
            }
        }
    }
    return out;
}

}  // namespace

bool writeSpannedFile(const DesktopPictures& pictures, CanvasFiles& canvases, std::string& error) {
    if (isCanvas(pictures, pictures.spannedFile)) return true;
    const MonitorRect box = pictures.boundingBox();
    // GNOME stretches the one picture over the layout's bounding box and shows
    // each monitor its part at the monitor's own density: with a scaled monitor
    // in a logical layout the picture is made at the largest density, so that
    // one keeps every pixel of its canvas.
    double density = 1;
    for (const MonitorPicture& m : pictures.monitors) {
        if (!ownCanvas(m) || m.bounds.empty()) continue;
        const BmpPixels* canvas = canvases.get(m.canvas, error);
        if (!canvas) return false;
        density = std::max({density, double(canvas->width) / double(m.bounds.width()),
                            double(canvas->height) / double(m.bounds.height())});
    }
    std::optional<BmpPixels> all =
        density > 1 ? composeDense(pictures, box, density, canvases, error)
                    : composeMonitors(pictures, uint32_t(box.width()), uint32_t(box.height()),
                                      box.left, box.top, canvases, error);
    return all && writeBmpFile(pictures.spannedFile, *all, error);
}

}  // namespace kestrine::platform
