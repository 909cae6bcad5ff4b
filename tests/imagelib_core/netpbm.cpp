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

struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t pos = 0;
    std::string token() {
        while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n') ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < b.size() && !std::isspace(b[pos])) t += static_cast<char>(b[pos++]);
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
    if (maxval != 255 || channels < 1 || channels > 4)
        throw std::runtime_error("unexpected netpbm layout");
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

}  // namespace testpics
