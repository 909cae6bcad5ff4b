/*
 * Assembles whole image files in memory for the reader tests, with pixels that follow fixed
 * formulas or come from the caller, so that a test can work out the expected colours by itself.
 * The builders append to a Bytes buffer in file order, which makes the order of the calls the file
 * layout. Where a length or an offset table stands ahead of its data, the inner part is finished
 * in a buffer of its own first. PatternPixel and HaloIndex are shared with the tests, so a change
 * to either moves both the files and the expected values.
 */
#include "built.h"

#include <zlib.h>

#include <stdexcept>

namespace kestrine_test {

// The first three pixels of row 0 are equal, which gives the run coders something to pack.
// Elsewhere the casts wrap modulo 256: (10, 3) gives r = 303 - 256 = 47, g = 255 - 180 = 75 and b
// = 510 - 256 = 254.
Rgb PatternPixel(unsigned x, unsigned y) {
    if (x < 3 && y == 0) return {200, 100, 50};
    return {static_cast<std::uint8_t>(x * 30 + y), static_cast<std::uint8_t>(255 - y * 60),
            static_cast<std::uint8_t>((x * y * 17) & 0xFF)};
}

// HaloCut writes HaloIndex(0, y) once for x = 0 to 2, so these three must stay equal within a row.
// Rows 0, 1 and 2 start with 90, 130 and 170.
std::uint8_t HaloIndex(unsigned x, unsigned y) {
    return x < 3 ? static_cast<std::uint8_t>(y * 40 + 90)
                 : static_cast<std::uint8_t>((x * 7 + y * 40) % 256);
}

// Each row: its byte count, a run packet for the first three pixels, literals, a 0.
std::vector<std::uint8_t> HaloCut(unsigned w, unsigned h) {
    // w must lie between 4 and 130: w - 3 is unsigned and becomes a literal count, whose top bit
    // would mark a run.
    Bytes b;
    b.le16(w).le16(h).le16(0);
    for (unsigned y = 0; y < h; ++y) {
        Bytes row;
        row.u8(0x80 | 3).u8(HaloIndex(0, y));
        row.u8(w - 3);
        for (unsigned x = 3; x < w; ++x) row.u8(HaloIndex(x, y));
        row.u8(0);
        // The count leaves out its own two bytes: for w = 9 it is 2 + 1 + 6 + 1 = 10.
        b.le16(static_cast<unsigned>(row.size())).raw(row.v);
    }
    return b.v;
}

std::vector<std::uint8_t> HaloPal(unsigned entries) {
    Bytes b;
    b.text("AH").le16(0xA).le16(0).u8(0xA).u8(0).le16(0).le16(0);
    // The highest index is stored instead of the number of colours, so entries must be at least 1.
    b.le16(entries - 1).le16(255).le16(255).le16(255);
    b.text("Dr. Halo").zeros(12);
    for (unsigned i = 0; i < entries; ++i) {
        // The header takes 40 bytes, so 78 triples of 6 bytes end at 508 and 4 zeros move entry 78
        // to offset 512. A remainder of 506 still fits one triple exactly.
        if (b.size() % 512 > 506) b.zeros(512 - b.size() % 512);  // no triple spans a block
        // The high bytes are noise that the reader must drop.
        b.le16(0x1100 | i).le16(0x2200 | (255 - i)).le16(0x3300 | ((i * 3) & 0xFF));
    }
    return b.v;
}

std::vector<std::uint8_t> AutodeskCel(unsigned w, unsigned h) {
    Bytes b;
    b.le16(0x9119).le16(w).le16(h).le16(0).le16(0).u8(8).u8(0).le32(w * h).zeros(16);
    // Each component stays within 0 to 63. Index 130 gives 2, 61 and 32; the i / 4 in the third
    // keeps indexes 64 apart from sharing a colour.
    for (unsigned i = 0; i < 256; ++i) b.u8(i % 64).u8(63 - i % 64).u8((i / 4) % 64);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) b.u8(HaloIndex(x, y));
    }
    return b.v;
}

std::vector<std::uint8_t> PhotoCd(unsigned rotation, const std::vector<std::uint8_t>& luma,
                                  const std::vector<std::uint8_t>& c1,
                                  const std::vector<std::uint8_t>& c2, bool overview) {
    // The planes are appended behind this zero-filled area, so the picture data starts at byte
    // 196608.
    std::vector<std::uint8_t> f(std::size_t{96} * 2048, 0);
    if (overview) {
        const std::string sig = "PCD_OPA";
        std::copy(sig.begin(), sig.end(), f.begin());
    } else {
        const std::string sig = "PCD_IPI";
        std::copy(sig.begin(), sig.end(), f.begin() + 2048);
    }
    f[3586] = static_cast<std::uint8_t>(0xF0 | rotation);  // only the low two bits count
    // Two luma rows of 768 bytes are followed by one 384-byte row of each chroma plane. luma must
    // therefore hold at least 393216 bytes, and c1 and c2 98304 each.
    for (std::ptrdiff_t pair = 0; pair < 256; ++pair) {
        f.insert(f.end(), luma.begin() + pair * 1536, luma.begin() + (pair + 1) * 1536);
        f.insert(f.end(), c1.begin() + pair * 384, c1.begin() + (pair + 1) * 384);
        f.insert(f.end(), c2.begin() + pair * 384, c2.begin() + (pair + 1) * 384);
    }
    return f;
}

namespace {

// Byte runs of the RLA coder: a run for repeats, literals otherwise.
std::vector<std::uint8_t> RlaEncode(const std::vector<std::uint8_t>& in) {
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
        // A run of 2 to 128 is stored as run - 1, which keeps the top bit clear: three bytes of
        // 200 become 2, 200.
        if (run >= 2) {
            out.u8(static_cast<unsigned>(run - 1)).u8(in[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;
        // Literals stop before a byte that equals its successor, so that the next round can start
        // a run there. {7, 8, 9, 9} becomes 254, 7, 8 and then 1, 9.
        while (i + lit < in.size() && lit < 127 &&
               (i + lit + 1 >= in.size() || in[i + lit] != in[i + lit + 1])) {
            ++lit;
        }
        out.u8(static_cast<unsigned>(256 - lit));
        out.v.insert(out.v.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                     in.begin() + static_cast<std::ptrdiff_t>(i + lit));
        i += lit;
    }
    return out.v;
}

}  // namespace

std::vector<std::uint8_t> Rla(unsigned w, unsigned h, bool matte, bool wide, bool bottomUp,
                              const std::string& space) {
    Bytes hd;
    const unsigned bottom = bottomUp ? 0 : h - 1, top = bottomUp ? h - 1 : 0;
    hd.be16(0).be16(w - 1).be16(bottom).be16(top);  // window
    hd.be16(0).be16(w - 1).be16(bottom).be16(top);  // active window
    hd.be16(1).be16(0).be16(3).be16(matte ? 1 : 0).be16(0).be16(0xFFFE);
    // The text field is 32 bytes wide; a longer space would make the unsigned padding count wrap.
    hd.zeros(580 - hd.size()).text(space).zeros(612 - 580 - space.size());
    hd.zeros(658 - hd.size()).be16(wide ? 16 : 8).be16(0).be16(wide ? 16 : 8);
    hd.zeros(740 - hd.size());
    std::vector<std::vector<std::uint8_t>> lines;
    for (unsigned line = 0; line < h; ++line) {
        const unsigned y = bottomUp ? h - 1 - line : line;
        Bytes l;
        for (unsigned c = 0; c < (matte ? 4u : 3u); ++c) {
            std::vector<std::uint8_t> plane;
            for (unsigned x = 0; x < w; ++x) {
                const Rgb p = PatternPixel(x, y);
                const unsigned v = c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : (x * 40) & 0xFF;
                if (wide) {
                    // v * 257 repeats the byte, so 200 becomes 0xC8C8, while 255 becomes 0xFF00.
                    // The high byte goes first.
                    const unsigned s = v == 255 ? 65280 : v * 257;
                    plane.push_back(static_cast<std::uint8_t>(s >> 8));
                    plane.push_back(static_cast<std::uint8_t>(s & 0xFF));
                } else {
                    plane.push_back(static_cast<std::uint8_t>(v));
                }
            }
            const auto enc = RlaEncode(plane);
            l.be16(static_cast<unsigned>(enc.size())).raw(enc);
        }
        lines.push_back(l.v);
    }
    Bytes f;
    f.raw(hd.v);
    // Offsets count from the start of the file, and the first line follows the table: 752 for h =
    // 3.
    std::uint32_t offset = static_cast<std::uint32_t>(740 + 4 * h);
    for (const auto& l : lines) {
        f.be32(offset);
        offset += static_cast<std::uint32_t>(l.size());
    }
    for (const auto& l : lines) f.raw(l);
    return f.v;
}

const Rgb kPspPalette[4] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};

namespace {

std::vector<std::uint8_t> PspCompress(const std::vector<std::uint8_t>& in, unsigned compression) {
    if (compression == 0) return in;
    if (compression == 2) {
        // compressBound gives the worst-case size; compress then sets n to the length used, and
        // the resize cuts the rest.
        uLongf n = compressBound(static_cast<uLong>(in.size()));
        std::vector<std::uint8_t> out(n);
        if (compress(out.data(), &n, in.data(), static_cast<uLong>(in.size())) != Z_OK) {
            throw std::runtime_error("zlib compress failed");
        }
        out.resize(n);
        return out;
    }
    // RLE: c > 128 repeats the next byte c - 128 times, else c literal bytes follow.
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 127) ++run;
        // Shorter runs are written as literal packets of one or two bytes, not gathered: {5, 6}
        // becomes 1, 5, 1, 6.
        if (run >= 3) {
            out.u8(static_cast<unsigned>(128 + run)).u8(in[i]);
            i += run;
        } else {
            out.u8(static_cast<unsigned>(run));
            for (std::size_t k = 0; k < run; ++k) out.u8(in[i + k]);
            i += run;
        }
    }
    return out.v;
}

// The explicit length 4 keeps the zero byte of the marker. initial is written for major version 3
// alone, and body must be complete because its size goes first.
void Block(Bytes& f, unsigned major, unsigned id, const std::vector<std::uint8_t>& body,
           std::uint32_t initial = 0) {
    f.text(std::string("~BK\0", 4)).le16(id);
    if (major == 3) f.le32(initial);
    f.le32(static_cast<std::uint32_t>(body.size())).raw(body);
}

// A chunk begins with its length (itself included) from version 4 on.
Bytes Chunk(unsigned major, const Bytes& content) {
    Bytes c;
    if (major > 3) c.le32(static_cast<std::uint32_t>(content.size() + 4));
    c.raw(content.v);
    return c;
}

}  // namespace

std::vector<std::uint8_t> Psp(unsigned w, unsigned h, unsigned depth, unsigned compression,
                              bool transparency, unsigned major, bool padded, int extraLength) {
    Bytes f;
    f.text("Paint Shop Pro Image File\n\x1a").zeros(32 - 27).le16(major).le16(0);
    Bytes attr;
    attr.le32(w).le32(h);
    attr.zeros(4).le32(0x40520000);  // 72.0 as a double
    attr.u8(1)
        .le16(compression)
        .le16(depth)
        .le16(depth == 24 ? 3 : 1)
        .le32(depth == 24 ? 1u << 24 : 4);
    attr.u8(0).le32(w * h * (depth / 8)).le32(0).le16(1);
    if (major > 3) attr.le32(1);
    const Bytes attrChunk = Chunk(major, attr);
    Block(f, major, 0, attrChunk.v, static_cast<std::uint32_t>(attrChunk.size()));

    if (depth == 8) {
        Bytes pal;
        Bytes count;
        // Only the count sits in the chunk; the colours follow outside it, so from version 4 on
        // the chunk length is 8.
        count.le32(4);
        pal.raw(major > 3 ? Chunk(major, count).v : count.v);
        for (const Rgb& c : kPspPalette) pal.u8(c.b).u8(c.g).u8(c.r).u8(0);
        Block(f, major, 2, pal.v);
    }

    Bytes info;
    if (major > 3) {
        info.le16(5).text("Layer");
    } else {
        info.text("Layer").zeros(256 - 5);
    }
    info.u8(1).le32(0).le32(0).le32(w).le32(h).le32(0).le32(0).le32(w).le32(h);
    info.u8(255).u8(0).u8(1).u8(0).u8(0).zeros(std::size_t{16} * 2).u8(0).u8(0).u8(0).le16(0);
    const Bytes infoChunk = Chunk(major, info);
    Bytes layer;
    layer.raw(infoChunk.v);
    const unsigned planes = depth == 24 ? 3 : 1;
    if (major > 3) {
        Bytes bitmap;
        bitmap.le16(planes + (transparency ? 1 : 0)).le16(planes + (transparency ? 1 : 0));
        layer.raw(Chunk(major, bitmap).v);
    }
    for (unsigned c = 0; c < planes + (transparency ? 1u : 0u); ++c) {
        // One channel of the whole layer. With padding, earlier rows already end on a multiple of
        // 4, so testing the total size is enough: an 11-byte row gets one 0xEE.
        std::vector<std::uint8_t> plane;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                const Rgb p = PatternPixel(x, y);
                plane.push_back(depth == 8 ? static_cast<std::uint8_t>((x + y) % 4)
                                : c == 0   ? p.r
                                : c == 1   ? p.g
                                : c == 2   ? p.b
                                           : static_cast<std::uint8_t>(x * 40));
            }
            while (padded && plane.size() % 4 != 0) plane.push_back(0xEE);
        }
        const auto data = PspCompress(plane, compression);
        Bytes ci;
        // The compressed size is exact, but the uncompressed one is shifted by extraLength; the
        // sum is signed so that a negative value works too.
        ci.le32(static_cast<std::uint32_t>(data.size()))
            .le32(static_cast<std::uint32_t>(static_cast<int>(plane.size()) + extraLength));
        ci.le16(c == planes ? 1 : 0).le16(depth == 8 ? 0 : c == planes ? 0 : c + 1);
        const Bytes ciChunk = Chunk(major, ci);
        Bytes channel;
        channel.raw(ciChunk.v).raw(data);
        Block(layer, major, 5, channel.v, static_cast<std::uint32_t>(ciChunk.size()));
    }
    Bytes layers;
    // Blocks nest from the inside out: channels in the layer, the layer in the layer list, the
    // list in the file.
    Block(layers, major, 4, layer.v, static_cast<std::uint32_t>(infoChunk.size()));
    Block(f, major, 3, layers.v);
    return f.v;
}

std::vector<std::uint8_t> PsdIndexed(unsigned w, unsigned h) {
    Bytes f;
    f.text("8BPS").be16(1).zeros(6).be16(1).be32(h).be32(w).be16(8).be16(2);
    f.be32(768);
    for (unsigned c = 0; c < 3; ++c) {
        // The table is planar: 256 reds, then greens, then blues. Read as triples instead, entry 1
        // would come out as (77, 0, 0) and not green.
        for (unsigned i = 0; i < 256; ++i) f.u8(i < 3 && i == c ? 255 : i == 3 ? 77 : 0);
    }
    f.be32(0).be32(0).be16(0);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) f.u8((x + 2 * y) % 3);
    }
    return f.v;
}

}  // namespace kestrine_test
