/*
 * Loads test files and reference pictures, compares decoded bitmaps with those references, and
 * feeds cut files to a reader. The usual path is FixtureBytes to a reader, then its bitmap and the
 * result of LoadNetpbm to CompareToReference, where an empty string means a match. No state is
 * kept between calls. A missing file or a reference with too few samples raises
 * std::runtime_error, so it cannot pass for an empty picture. The Put functions append integers by
 * shifting, so their output does not depend on the host's byte order.
 */
#include "fixture_util.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "core/errors.h"

namespace rastrel::test {

std::string FixturePath(const std::string& relative) {
    return std::string(KESTRINE_FIXTURES) + "/" + relative;
}

std::vector<std::uint8_t> FixtureBytes(const std::string& relative) {
    std::ifstream in(FixturePath(relative), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + relative);
    // istreambuf_iterator takes every byte as it is; istream_iterator would skip bytes that look
    // like white space.
    return {std::istreambuf_iterator<char>(in), {}};
}

Reference LoadNetpbm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing reference " + path);
    std::string magic;
    in >> magic;
    Reference ref;
    unsigned maxval = 0;
    if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH") {
                in >> ref.width;
            } else if (key == "HEIGHT") {
                in >> ref.height;
            } else if (key == "DEPTH") {
                in >> ref.channels;
            } else if (key == "MAXVAL") {
                in >> maxval;
            } else {
                // Keys not used here, such as TUPLTYPE, are dropped with the rest of their line,
                // or their value would be read as the next key.
                std::getline(in, key);
            }
        }
    } else if (magic == "P5" || magic == "P6") {
        in >> ref.width >> ref.height >> maxval;
        ref.channels = magic == "P5" ? 1 : 3;
    } else {
        throw std::runtime_error("not a binary netpbm file: " + path);
    }
    in.get();  // the single white-space byte before the samples
    const std::size_t count = std::size_t{ref.width} * ref.height * ref.channels;
    ref.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Past the end get() sets failbit, which stays set, so the one check after the loop
        // catches a short file.
        unsigned v = static_cast<unsigned>(in.get());
        if (maxval > 255) v = (v << 8) | static_cast<unsigned>(in.get());
        // The division truncates: 65280 * 255 / 65535 gives 254 and 32896 gives 128. The largest
        // product, 65535 * 255, still fits in 32 bits.
        ref.samples[i] = static_cast<std::uint8_t>(maxval == 255     ? v
                                                   : maxval == 65535 ? v * 255u / 65535u
                                                                     : v * 255u / maxval);
    }
    if (!in) throw std::runtime_error("short reference " + path);
    return ref;
}

std::string CompareToReference(const Bitmap& bmp, const Reference& ref, int tolerance) {
    std::ostringstream why;
    if (bmp.width() != ref.width || bmp.height() != ref.height) {
        why << "size " << bmp.width() << "x" << bmp.height() << " vs " << ref.width << "x"
            << ref.height;
        return why.str();
    }
    // Even channel counts (2 and 4) carry alpha. An indexed bitmap is compared by colour alone,
    // even against a grey+alpha reference.
    const bool alpha = bmp.format() == PixelFormat::Bgra32 && (ref.channels % 2 == 0);
    for (std::uint32_t y = 0; y < ref.height; ++y) {
        for (std::uint32_t x = 0; x < ref.width; ++x) {
            const PaletteEntry p = PixelAt(bmp, x, y);
            const std::uint8_t* s =
                ref.samples.data() + (std::size_t{y} * ref.width + x) * ref.channels;
            int er, eg, eb, ea = 255;
            if (ref.channels <= 2) {
                er = eg = eb = s[0];
                if (ref.channels == 2) ea = s[1];
            } else {
                er = s[0];
                eg = s[1];
                eb = s[2];
                if (ref.channels == 4) ea = s[3];
            }
            // The tolerance is inclusive: with 1, 10 against 11 passes and 10 against 12 does not.
            auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
            if (off(p.red, er) || off(p.green, eg) || off(p.blue, eb) ||
                (alpha && off(p.alpha, ea))) {
                why << "pixel (" << x << "," << y << ") is " << int(p.red) << "," << int(p.green)
                    << "," << int(p.blue) << "," << int(p.alpha) << " expected " << er << "," << eg
                    << "," << eb << "," << ea;
                return why.str();
            }
        }
    }
    return {};
}

int TruncationSweep(const std::vector<std::uint8_t>& bytes, std::size_t step,
                    const std::function<void(const std::vector<std::uint8_t>&)>& read) {
    int decoded = 0;
    // Starts with the empty prefix and stops before the full length, so the whole file is never
    // fed in. A step of 0 would loop forever.
    for (std::size_t n = 0; n < bytes.size(); n += step) {
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        try {
            // Only Error is caught below; an exception of another type leaves the sweep and fails
            // the calling test.
            read(prefix);
            ++decoded;
        } catch (const Error&) {
        }
    }
    return decoded;
}

void PutU32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void PutU16le(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

}  // namespace rastrel::test
