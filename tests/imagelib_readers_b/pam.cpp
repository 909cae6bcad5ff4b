/*
 * Loads reference pictures for the reader tests and compares decoded bitmaps with them. FileBytes
 * brings a whole file into memory, ReadPam parses a P7 header from those bytes and widens each
 * pixel to 8-bit RGBA, and ComparePixels walks the bitmap and that array together. Unusable files
 * throw std::runtime_error, whereas a pixel mismatch comes back as text for the caller to report.
 */
#include "pam.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kestrine_test {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    // Stream buffer iterators take each byte as it is; formatted extraction would skip whitespace
    // values such as 0x20 and 0x0A.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

Pam ReadPam(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find("ENDHDR\n");
    if (text.rfind("P7\n", 0) != 0 || end == std::string::npos) {
        throw std::runtime_error(path + " is not a PAM file");
    }
    Pam pam;
    // Skips the three bytes of "P7\n". The check above puts them at the start, so end is at least
    // 3 and the length cannot wrap.
    std::istringstream header(text.substr(3, end - 3));
    for (std::string key; header >> key;) {
        if (key == "WIDTH") {
            header >> pam.width;
        } else if (key == "HEIGHT") {
            header >> pam.height;
        } else if (key == "DEPTH") {
            header >> pam.depth;
        } else if (key == "MAXVAL") {
            header >> pam.maxval;
        } else {
            // Drops the rest of a line with another key, such as TUPLTYPE or a comment, so its
            // words are not taken for keys.
            header.ignore(1 << 20, '\n');
        }
    }
    const std::size_t bytesPerSample = pam.maxval > 255 ? 2 : 1;
    std::size_t pos = end + 7;
    const std::size_t count = std::size_t{pam.width} * pam.height;
    // Checked once for the whole raster, because the loop below indexes bytes without testing pos.
    if (bytes.size() < pos + count * pam.depth * bytesPerSample) {
        throw std::runtime_error(path + " is truncated");
    }
    pam.rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t s[4] = {0, 0, 0, 255};
        for (std::uint32_t c = 0; c < pam.depth; ++c) {
            unsigned v = bytes[pos++];
            if (bytesPerSample == 2) {
                v = (v << 8 | bytes[pos++]) * 255u / 65535u;
            } else if (pam.maxval != 255) {
                // Stretches small ranges to 0..255: with a maximum of 15, a 7 becomes 119.
                v = v * 255u / pam.maxval;
            }
            s[c] = static_cast<std::uint8_t>(v);
        }
        std::uint8_t* out = &pam.rgba[i * 4];
        // One or two samples mean grey, copied to all three colours, with the second sample as
        // alpha.
        if (pam.depth <= 2) {
            out[0] = out[1] = out[2] = s[0];
            out[3] = pam.depth == 2 ? s[1] : 255;
        } else {
            std::copy(s, s + 4, out);
        }
    }
    return pam;
}

std::string ComparePixels(const rastrel::Bitmap& bmp, const Pam& want, int tolerance) {
    std::ostringstream out;
    if (bmp.width() != want.width || bmp.height() != want.height) {
        out << "size: have " << bmp.width() << "x" << bmp.height() << ", want " << want.width << "x"
            << want.height;
        return out.str();
    }
    // Indexed and 24-bit bitmaps are compared by colour alone, even if the reference has alpha.
    const bool alpha = want.hasAlpha() && bmp.format() == rastrel::PixelFormat::Bgra32;
    for (std::uint32_t y = 0; y < want.height; ++y) {
        for (std::uint32_t x = 0; x < want.width; ++x) {
            const rastrel::PaletteEntry p = rastrel::PixelAt(bmp, x, y);
            const std::uint8_t* w = &want.rgba[(std::size_t{y} * want.width + x) * 4];
            const int have[4] = {p.red, p.green, p.blue, p.alpha};
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                if (std::abs(have[c] - w[c]) > tolerance) {
                    out << "pixel (" << x << "," << y << "): have rgba(" << have[0] << ","
                        << have[1] << "," << have[2] << "," << have[3] << "), want rgba("
                        << int{w[0]} << "," << int{w[1]} << "," << int{w[2]} << "," << int{w[3]}
                        << ")";
                    return out.str();
                }
            }
        }
    }
    return {};
}

}  // namespace kestrine_test
