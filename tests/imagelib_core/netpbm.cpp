/*
 * Loads binary netpbm pictures and compares decoded bitmaps with them pixel by pixel. ReadFile
 * supplies the bytes, ParseNetpbm reads the text header through Cursor and expands the samples to
 * RGBA, and FirstDifference sets a Bitmap against that result by way of a BGRA copy. Trouble with
 * a file or its header throws, while a mismatch comes back as text, so a test can compare that
 * text with the empty string.
 */
#include "netpbm.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testpics {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Splits the header into words at white space. It holds a reference, so the byte vector must
// outlive it.
struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t pos = 0;
    std::string token() {
        // A '#' starts a comment only where a token could begin. The inner loop stops on the
        // newline, which the outer loop then skips as white space.
        while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n') ++pos;
            } else {
                ++pos;
            }
        }
        std::string t;
        while (pos < b.size() && !std::isspace(b[pos])) t += static_cast<char>(b[pos++]);
        // Empty at the end of the input, which is how the P7 loop notices a missing ENDHDR.
        return t;
    }
};

}  // namespace

Picture ParseNetpbm(const std::vector<std::uint8_t>& bytes) {
    Cursor c{bytes};
    const std::string magic = c.token();
    Picture p;
    int channels = 0;
    int maxval = 0;
    if (magic == "P5" || magic == "P6") {
        p.width = std::stoi(c.token());
        p.height = std::stoi(c.token());
        maxval = std::stoi(c.token());
        channels = magic == "P5" ? 1 : 3;
    } else if (magic == "P7") {
        std::string tupl;
        // Keys may come in any order, and a word that is none of the known keys is passed over.
        for (std::string t = c.token(); t != "ENDHDR"; t = c.token()) {
            if (t.empty()) throw std::runtime_error("PAM header ends early");
            if (t == "WIDTH") p.width = std::stoi(c.token());
            if (t == "HEIGHT") p.height = std::stoi(c.token());
            if (t == "DEPTH") channels = std::stoi(c.token());
            if (t == "MAXVAL") maxval = std::stoi(c.token());
            if (t == "TUPLTYPE") tupl = c.token();
        }
    } else {
        throw std::runtime_error("not a binary netpbm file");
    }
    if (maxval != 255 || channels < 1 || channels > 4) {
        throw std::runtime_error("unexpected netpbm layout");
    }
    // token() stops on the byte after the header without consuming it. Skipping a whole run of
    // white space here would eat pixel data whose first sample is 10 or 32.
    ++c.pos;  // the single white space after the header
    const std::size_t count = std::size_t(p.width) * p.height;
    if (c.pos + count * channels > bytes.size()) throw std::runtime_error("netpbm data short");
    p.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = bytes.data() + c.pos + i * channels;
        switch (channels) {
            case 1:
                p.pixels[i] = {s[0], s[0], s[0], 255};
                break;
            case 2:
                p.pixels[i] = {s[0], s[0], s[0], s[1]};
                break;
            case 3:
                p.pixels[i] = {s[0], s[1], s[2], 255};
                break;
            default:
                p.pixels[i] = {s[0], s[1], s[2], s[3]};
                break;
        }
    }
    return p;
}

std::string FixturePath(const std::string& relative) {
    return "tests/fixtures/" + relative;
}

std::string FirstDifference(const rastrel::Bitmap& have, const Picture& want, bool withAlpha,
                            int bits) {
    std::ostringstream out;
    // Sizes must agree first, because the loops below index both pictures by the wanted size.
    if (int(have.width()) != want.width || int(have.height()) != want.height) {
        out << "size have " << have.width() << "x" << have.height() << " want " << want.width << "x"
            << want.height;
        return out.str();
    }
    std::vector<std::uint8_t> bgra(std::size_t(have.width()) * have.height() * 4);
    rastrel::CopyToBgra32(have, bgra.data(), std::size_t(have.width()) * 4);
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const std::uint8_t* p = &bgra[(std::size_t(y) * want.width + x) * 4];
            const Rgba h{p[2], p[1], p[0], withAlpha ? p[3] : std::uint8_t{255}};
            const Rgba& w = want.at(x, y);
            // With bits 5 the low 3 bits drop out, so 0xF8 and 0xFF both become 31 and count as
            // equal. The message still prints the full values.
            const auto top = [bits](Rgba c) {
                const int drop = 8 - bits;
                return Rgba{std::uint8_t(c.r >> drop), std::uint8_t(c.g >> drop),
                            std::uint8_t(c.b >> drop), std::uint8_t(c.a >> drop)};
            };
            if (!(top(h) == top(w))) {
                out << "pixel (" << x << "," << y << ") have rgba(" << int(h.r) << "," << int(h.g)
                    << "," << int(h.b) << "," << int(h.a) << ") want rgba(" << int(w.r) << ","
                    << int(w.g) << "," << int(w.b) << "," << int(w.a) << ")";
                return out.str();
            }
        }
    }
    return {};
}

}  // namespace testpics
